#pragma once

#include <algorithm>
#include <cmath>

#include "platform/timing.hpp"

namespace plonk {

// Keeps the sound on the game's clock, a fixed latency behind it. At every audio block it
// compares where the block's first sample should be on the period timeline (the target) with
// where the synthesiser is, and follows the smoothed error by nudging the rate (at most
// kMaxNudge, too little to hear). It jumps instead when nudging cannot keep up:
// - the sound must never run ahead of the game by more than half the latency, or it would pass
//   the start of a tone before the game has queued it; such a device is pulled back at once;
// - a sound that lags far behind (a slow device clock) is brought forward;
// - a huge error (the first block, a stall) jumps to the target.
// Pure arithmetic; header-only so that it is tested without a device.
class ClockFollower {
 public:
  static constexpr double kMaxNudge = 0.005;

  struct Step {
    bool jump = false;            // place the next sample at position
    double position = 0;          // where to jump to
    double periodsPerSample = 0;  // the rate for this block
  };

  // nominal: periods per sample at the device's rate; blockPeriods: one block's length;
  // latencyPeriods: how far the target lies behind the game's clock.
  ClockFollower(double nominal, double blockPeriods, double latencyPeriods)
      : ClockFollower(nominal, blockPeriods, latencyPeriods, latencyPeriods / 2) {}
  // aheadLimit: how far the sound may run ahead of the target before it is pulled back;
  // blocksPerCall: how many blocks pass between two calls (the smoothing keeps its time).
  ClockFollower(double nominal, double blockPeriods, double latencyPeriods, double aheadLimit,
                int blocksPerCall = 1)
      : nominal_(nominal),
        aheadLimit_(std::min(aheadLimit, latencyPeriods)),
        behindLimit_(std::max(kMinBehindPeriods, 4 * blockPeriods)),
        smoothing_(std::min(1.0, kSmoothing * blocksPerCall)) {}

  // The next Follow jumps to its target, as the first one does.
  void Restart() { anchored_ = false; }

  // target: the timeline position the block's first sample should have; position: where the
  // synthesiser's next sample is.
  Step Follow(double target, double position) {
    const double error = target - position;
    if (!anchored_ || std::abs(error) > kStallPeriods) {
      anchored_ = true;
      smoothed_ = 0;
      return {true, target, nominal_};
    }
    if (error < -aheadLimit_) {
      // Back to half the latency behind the target: room to run fast again before the next jump.
      smoothed_ = 0;
      return {true, target - aheadLimit_, nominal_};
    }
    smoothed_ += smoothing_ * (error - smoothed_);
    if (smoothed_ > behindLimit_) {
      smoothed_ = 0;
      return {true, target, nominal_};
    }
    const double nudge = std::clamp(smoothed_ / kHorizonPeriods, -kMaxNudge, kMaxNudge);
    return {false, position, nominal_ * (1 + nudge)};
  }

 private:
  static constexpr double kStallPeriods = 0.25 * kPeriodsPerSecond;
  static constexpr double kMinBehindPeriods = 0.040 * kPeriodsPerSecond;
  // An error is worked off over about this long.
  static constexpr double kHorizonPeriods = 1.0 * kPeriodsPerSecond;
  static constexpr double kSmoothing = 0.01;

  double nominal_;
  double aheadLimit_;
  double behindLimit_;
  double smoothing_;
  bool anchored_ = false;
  double smoothed_ = 0;
};

// A device's side of the follower: SDL calls back once per block, but many devices ask for
// several blocks back to back and then nothing for as long. The sound's latency follows what the
// device does: one block of headroom plus every block of the longest burst seen, so that the last
// sample of a burst is still behind the game's clock. The clock is compared only at the first
// block of a burst (the others carry on at its rate), so a burst never looks like a sound running
// ahead and nothing is pulled back in steady play. With one block at a time the latency is two
// blocks, the follower's behaviour as it always was. The burst allowed for grows at once (a
// longer burst must never run ahead) but decays: when a whole kDecayPeriods has passed with no
// burst as long, it comes down to the longest burst of that time, so one stall of the audio
// thread (a long burst as the device refills) does not raise the latency for good.
class BlockFollower {
 public:
  // The longest burst the latency grows for.
  static constexpr int kMaxBurst = 8;
  // How long a burst length is kept without being seen again.
  static constexpr double kDecayPeriods = 0.75 * kPeriodsPerSecond;

  // nominal: periods per sample at the device's rate; blockFrames: the device's real block.
  BlockFollower(double nominal, int blockFrames)
      : nominal_(nominal), blockPeriods_(blockFrames * nominal), rate_(nominal) {
    Rebuild();
  }

  // game: the game's clock as this block is asked for (periods, with fraction); position:
  // where the synthesiser's next sample is.
  ClockFollower::Step Next(double game, double position) {
    const bool sameBurst = started_ && game >= lastGame_ && game - lastGame_ < blockPeriods_ / 2;
    if (!started_) windowStart_ = game;
    started_ = true;
    lastGame_ = game;
    inBurst_ = sameBurst ? inBurst_ + 1 : 0;
    recentLongest_ = std::max(recentLongest_, inBurst_ + 1);
    if (!sameBurst && game - windowStart_ >= kDecayPeriods) {
      // A new burst starts, and the window is over: the latency comes down to what was seen.
      const int seen = std::clamp(recentLongest_, 1, kMaxBurst);
      windowStart_ = game;
      recentLongest_ = 1;
      if (seen < burst_) {
        burst_ = seen;
        Rebuild();  // anchored afresh at this block
      }
    }
    if (inBurst_ + 1 > burst_ && burst_ < kMaxBurst) {
      // A longer burst than allowed for: more headroom, anchored afresh at the next burst.
      burst_ = inBurst_ + 1;
      Rebuild();
    }
    if (inBurst_ > 0) return {false, position, rate_};
    const ClockFollower::Step step = follower_.Follow(game - latencyPeriods_, position);
    rate_ = step.periodsPerSample;
    return step;
  }

  // The next block starts a burst and jumps to its target, as the first one does (after a
  // silence, when the timeline may have moved).
  void Restart() {
    started_ = false;
    follower_.Restart();
  }
  // The rate of the block last followed, for blocks rendered without looking at the clock.
  double Rate() const { return rate_; }
  double LatencyPeriods() const { return latencyPeriods_; }
  int Burst() const { return burst_; }

 private:
  void Rebuild() {
    latencyPeriods_ = (burst_ + 1) * blockPeriods_;
    follower_ = ClockFollower(nominal_, blockPeriods_, latencyPeriods_,
                              latencyPeriods_ - burst_ * blockPeriods_, burst_);
  }

  double nominal_;
  double blockPeriods_;
  int burst_ = 1;
  int inBurst_ = 0;
  int recentLongest_ = 1;  // the longest burst since windowStart_
  double windowStart_ = 0;
  bool started_ = false;
  double lastGame_ = 0;
  double latencyPeriods_ = 0;
  double rate_;
  ClockFollower follower_{1, 1, 1};
};

}  // namespace plonk

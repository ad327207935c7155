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
      : nominal_(nominal),
        aheadLimit_(latencyPeriods / 2),
        behindLimit_(std::max(kMinBehindPeriods, 4 * blockPeriods)) {}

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
    smoothed_ += kSmoothing * (error - smoothed_);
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
  bool anchored_ = false;
  double smoothed_ = 0;
};

}  // namespace plonk

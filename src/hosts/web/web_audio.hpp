#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "hosts/realtime/clock_follower.hpp"
#include "hosts/web/web_clock.hpp"
#include "sound/synth.hpp"

namespace plonk {

class ToneSchedule;

// The page's sound: renders the tone schedule with ToneSynth, block by block as the audio
// worklet (or the ScriptProcessor fallback) asks for them, a fixed latency behind the game's
// clock, which the clock follower keeps it on. The worklet plays a block after the ones it
// already holds: each request says how many frames come before it, so that every block is
// placed where it will be heard and a burst of requests is no jump on the timeline.
class WebAudio {
 public:
  static constexpr std::size_t kMaxFrames = 4096;
  // How far behind the game's clock the last sample rendered lies, at the least: a tone that
  // follows silence starts a period after the wait that queues it, so a wait may end up to
  // this plus a period late before the sound could reach a tone not yet queued.
  static constexpr double kLatencySeconds = 0.006;

  WebAudio(const WebClock& clock, ToneSchedule& tones) : clock_(clock), tones_(tones) {}

  // The output's rate, the size of the blocks it asks for and the most frames it holds before
  // the block it asks for.
  void Open(double sampleRate, int blockFrames, int heldFrames);
  bool IsOpen() const { return synth_ != nullptr; }
  // The next frames samples (at most kMaxFrames), to be played after heldFrames others, asked
  // for at askedNanos on the clock (not later than now); exact zeros before Open and after the
  // end.
  std::span<const float> Render(int frames, int heldFrames, std::int64_t askedNanos);
  // How far the sound lies behind the game's clock, in seconds (the output's own latency
  // aside).
  double LatencySeconds() const { return latencySeconds_; }

 private:
  const WebClock& clock_;
  ToneSchedule& tones_;
  std::unique_ptr<ToneSynth> synth_;
  std::unique_ptr<ClockFollower> follower_;
  double latencyPeriods_ = 0;
  double latencySeconds_ = kLatencySeconds;
  double periodsPerFrame_ = 0;
  std::array<float, kMaxFrames> block_{};
};

}  // namespace plonk

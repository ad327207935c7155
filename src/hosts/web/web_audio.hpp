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
// clock, which the clock follower keeps it on.
class WebAudio {
 public:
  static constexpr std::size_t kMaxFrames = 4096;
  // How far the rendered position lies behind the game's clock: more than a wait is late, so
  // that a tone is always queued before the sound reaches its start.
  static constexpr double kLatencySeconds = 0.008;

  WebAudio(const WebClock& clock, ToneSchedule& tones) : clock_(clock), tones_(tones) {}

  // The output's rate and the size of the blocks it asks for.
  void Open(double sampleRate, int blockFrames);
  bool IsOpen() const { return synth_ != nullptr; }
  // The next frames samples (at most kMaxFrames); exact zeros before Open and after the end.
  std::span<const float> Render(int frames);

 private:
  const WebClock& clock_;
  ToneSchedule& tones_;
  std::unique_ptr<ToneSynth> synth_;
  std::unique_ptr<ClockFollower> follower_;
  double latencyPeriods_ = 0;
  std::array<float, kMaxFrames> block_{};
};

}  // namespace plonk

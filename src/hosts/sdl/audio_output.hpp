#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <span>
#include <string>

#include "hosts/realtime/clock_follower.hpp"
#include "sound/synth.hpp"

namespace plonk {

class RealClock;
class ToneSchedule;

// The sound device: SDL's audio callback renders the tone schedule with ToneSynth, a fixed
// latency behind the game's clock.
class AudioOutput {
 public:
  AudioOutput(RealClock& clock, ToneSchedule& tones) : clock_(clock), tones_(tones) {}
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens and starts the device; false (with SDL's reason in error) when there is none.
  bool Open(std::string& error);
  void Close();

  int SampleRate() const { return spec_.freq; }
  int BlockFrames() const { return spec_.samples; }
  double LatencySeconds() const { return latencySeconds_; }

  // Silent or not, fading over a few milliseconds so that neither the stop nor the start
  // clicks (a watched recording plays its sound only at its normal speed). Any thread.
  void SetSilent(bool silent) { silent_.store(silent); }

  // The sound never lags the game by more than this.
  static constexpr double kMaxLatencySeconds = 0.030;

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int bytes);
  void Fill(float* out, int frames);
  void Fade(std::span<float> samples, float wanted);

  RealClock& clock_;
  ToneSchedule& tones_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  SDL_AudioSpec spec_{};
  double latencySeconds_ = 0;
  double latencyPeriods_ = 0;
  std::unique_ptr<ToneSynth> synth_;
  std::unique_ptr<ClockFollower> follower_;
  std::atomic<bool> silent_{false};
  float gain_ = 1.0f;  // the callback's: where the last fade left off
};

}  // namespace plonk

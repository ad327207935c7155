#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "hosts/realtime/clock_follower.hpp"
#include "sound/synth.hpp"

namespace plonk {

class RealClock;
class ToneSchedule;

// The sound device: SDL's audio callback renders the tone schedule with ToneSynth, behind the
// game's clock by what the device's blocks and bursts need. The callback takes no lock and never
// makes the game wait. A device that goes away is told once and reopened when one comes back
// (SDL's device-added event, or a try each second), the sound picking up at the game's period
// then. Pausing, ending and losing the device fade out in a few milliseconds; the sound fades in
// again on return. Everything but the callback is called on the thread that handles SDL's events.
class AudioOutput {
 public:
  using Steady = std::chrono::steady_clock;

  AudioOutput(RealClock& clock, ToneSchedule& tones) : clock_(clock), tones_(tones) {}
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens and starts the device (the one named, or the default when the name is empty); false
  // (with SDL's reason in error) when there is none.
  bool Open(std::string& error, const std::string& device = {});
  // Fades out (waiting a few blocks at most) and closes the device.
  void Close();
  // After an Open that found no device: plays in silence and looks for one quietly (each
  // second and at SDL's device-added events), starting the sound at the game's period then.
  void WaitForDevice();

  // The device's comings and goings (SDL_AUDIODEVICEADDED and SDL_AUDIODEVICEREMOVED).
  void Handle(const SDL_Event& event);
  // Now and then (the event loop wakes at least every tenth of a second): notices a device that
  // stopped without an event, keeps the schedule read while there is none, tries to reopen.
  void Idle(Steady::time_point now);

  // The output level, 0 to 1; 1 gives the synthesiser's samples untouched. Any thread.
  void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
  // Silent or not, fading over a few milliseconds so that neither the stop nor the start
  // clicks (a watched recording plays its sound only at its normal speed). Back from silence
  // the sound starts where the clock is then. Any thread.
  void SetSilent(bool silent) { silent_.store(silent); }

  bool Playing() const { return device_ != 0; }
  int SampleRate() const { return spec_.freq; }
  int BlockFrames() const { return spec_.samples; }

  // How long a fade takes.
  static constexpr double kFadeSeconds = 0.005;
  // How often a lost device is looked for again, and how soon after a try a device-added event
  // may set off the next.
  static constexpr std::chrono::seconds kRetryEvery{1};
  static constexpr std::chrono::milliseconds kQuickestRetry{200};

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int bytes) noexcept;
  void Fill(float* out, int frames) noexcept;
  // Opens the default device on the running audio subsystem.
  bool OpenDevice(std::string& error, bool fadeIn);
  void CloseDevice();
  void Lost();
  void TryReopen(Steady::time_point now);

  RealClock& clock_;
  ToneSchedule& tones_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  std::string driver_;      // the audio driver the first device was opened on
  std::string deviceName_;  // the device asked for (empty: the default)
  SDL_AudioSpec spec_{};
  bool lost_ = false;
  bool waitedFromStart_ = false;  // no device since the start (not one lost)
  Steady::time_point nextTry_{};
  Steady::time_point lastTry_{};

  // Shared with the callback.
  std::atomic<float> gain_{1.0f};
  std::atomic<bool> closing_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> silentBlocks_{0};  // blocks of silence since the fade-out ended
  std::atomic<int> burstBlocks_{1};   // the follower's burst, for Close to wait on

  // The callback's own while the device is open (set before it starts, read after it stops).
  std::unique_ptr<ToneSynth> synth_;
  std::optional<BlockFollower> follower_;
  float level_ = 1;     // the fade: 1 is full sound
  float fadeStep_ = 0;  // level change per sample
  bool resting_ = false;
};

// Opens the device named (the default when the name is empty), and the default when the one
// named cannot be opened, saying so; false, with SDL's reason, when there is no device at all:
// the output then waits for one (WaitForDevice).
bool OpenAudio(AudioOutput& audio, const std::string& device, std::string& error);

}  // namespace plonk

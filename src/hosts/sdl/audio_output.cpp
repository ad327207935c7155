#include "hosts/sdl/audio_output.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "platform/host.hpp"

namespace plonk {

namespace {

constexpr int kWantedRate = 48000;
// About 10 ms. A power of two: SDL 2.26 overruns its own buffer with other sizes on some
// drivers (the dummy one) when it may change the block size.
constexpr int kWantedFrames = 512;

}  // namespace

bool AudioOutput::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kWantedFrames;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    Close();
    return false;
  }
  const double block = static_cast<double>(spec_.samples) / spec_.freq;
  latencySeconds_ = std::min(2 * block, kMaxLatencySeconds);
  latencyPeriods_ = latencySeconds_ * kPeriodsPerSecond;
  synth_ = std::make_unique<ToneSynth>(static_cast<double>(spec_.freq));
  follower_ = std::make_unique<ClockFollower>(kPeriodsPerSecond / spec_.freq,
                                              block * kPeriodsPerSecond, latencyPeriods_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void SDLCALL AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioOutput*>(self)->Fill(reinterpret_cast<float*>(stream),
                                        bytes / static_cast<int>(sizeof(float)));
}

void AudioOutput::Fill(float* out, int frames) {
  const std::span<float> samples(out, static_cast<std::size_t>(frames));
  // Silent while the player is away; the synthesiser stays where it was and goes on from there.
  if (tones_.Muted() || clock_.Suspended()) {
    std::fill(samples.begin(), samples.end(), 0.0f);
    return;
  }
  const float wanted = silent_.load() ? 0.0f : 1.0f;
  if (wanted == 0.0f && gain_ == 0.0f) {
    std::fill(samples.begin(), samples.end(), 0.0f);
    return;
  }
  // Back from silence, the sound starts where the clock is now, not where it fell silent.
  if (gain_ == 0.0f) follower_->Restart();
  const double target = clock_.PeriodsAt(RealClock::SteadyClock::now()) - latencyPeriods_;
  const ClockFollower::Step step = follower_->Follow(target, synth_->Position());
  if (step.jump) synth_->SetPosition(step.position);
  synth_->SetPeriodsPerSample(step.periodsPerSample);
  std::array<ToneRecord, ToneSchedule::kCapacity> tones;
  const std::size_t count = tones_.Snapshot(synth_->Position(), tones);
  synth_->Render(std::span<const ToneRecord>(tones.data(), count), samples);
  if (gain_ != wanted) Fade(samples, wanted);
}

void AudioOutput::Fade(std::span<float> samples, float wanted) {
  // About 5 ms from one gain to the other, then the rest at the new gain.
  const float step = 1.0f / std::max(1.0f, static_cast<float>(spec_.freq) * 0.005f);
  for (float& sample : samples) {
    gain_ = wanted > gain_ ? std::min(wanted, gain_ + step) : std::max(wanted, gain_ - step);
    sample *= gain_;
  }
}

}  // namespace plonk

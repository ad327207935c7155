#include "hosts/sdl/sound/audio_output.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <thread>

#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "os/os.hpp"
#include "platform/host.hpp"

namespace plonk {

namespace {

constexpr int kWantedRate = 48000;
// About 10 ms. A power of two: SDL 2.26 overruns its own buffer with other sizes on some
// drivers (the dummy one) when it may change the block size.
constexpr int kWantedFrames = 512;
// Closing waits at most this long for the fade to be heard.
constexpr auto kFadeWait = std::chrono::milliseconds(400);

void Say(const char* message) {
  std::fprintf(stderr, "plonk: %s\n", message);
}

}  // namespace

bool AudioOutput::Open(std::string& error, const std::string& device) {
  deviceName_ = device;
  SilenceSoundLibraryErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  if (!OpenDevice(error, false)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  return true;
}

void AudioOutput::WaitForDevice() {
  // Silent until a device comes: tried again each second (and at a device-added event) with
  // no word per try; the sound then starts at the game's period.
  lost_ = true;
  waitedFromStart_ = true;
  nextTry_ = Steady::now() + kRetryEvery;
}

bool AudioOutput::OpenDevice(std::string& error, bool fadeIn) {
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kWantedFrames;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  // The device starts paused: nothing below races the callback until it is unpaused.
  SilenceSoundLibraryErrors();
  device_ =
      SDL_OpenAudioDevice(deviceName_.empty() ? nullptr : deviceName_.c_str(), 0, &want, &spec_,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  const double nominal = kPeriodsPerSecond / spec_.freq;
  synth_ = std::make_unique<ToneSynth>(static_cast<double>(spec_.freq));
  follower_.emplace(nominal, spec_.samples);
  burstBlocks_.store(follower_->Burst());
  fadeStep_ = static_cast<float>(1.0 / (kFadeSeconds * spec_.freq));
  // The driver the device plays on is the one a lost device is looked for again on.
  if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr) driver_ = driver;
  // The first device starts at full sound, as the game's first tone starts on its sample; a
  // device found again fades in wherever the tones are.
  level_ = fadeIn ? 0.0f : 1.0f;
  resting_ = false;
  closing_.store(false);
  silentBlocks_.store(0);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool OpenAudio(AudioOutput& audio, const std::string& device, std::string& error) {
  if (audio.Open(error, device)) return true;
  if (!device.empty()) {
    std::fprintf(stderr, "plonk: no sound device \"%s\" (%s); trying the default\n", device.c_str(),
                 error.c_str());
    if (audio.Open(error)) return true;
  }
  audio.WaitForDevice();
  return false;
}

void AudioOutput::CloseDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
}

void AudioOutput::Close() {
  if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING) {
    // The fade-out, and a burst of silence after it, reach the device before it goes.
    silentBlocks_.store(0);
    closing_.store(true);
    const auto until = Steady::now() + kFadeWait;
    const int needed = burstBlocks_.load() + 1;
    while (silentBlocks_.load() < needed && Steady::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CloseDevice();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void AudioOutput::Lost() {
  if (lost_) return;
  CloseDevice();
  lost_ = true;
  nextTry_ = Steady::now() + kRetryEvery;
  Say("the sound device went away; playing on in silence until it is back");
}

void AudioOutput::TryReopen(Steady::time_point now) {
  lastTry_ = now;
  nextTry_ = now + kRetryEvery;
  SilenceSoundLibraryErrors();
  if (!subsystem_) {
    // No driver would start before: every one is tried again (SDL_AUDIODRIVER still rules).
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    subsystem_ = true;
  } else {
    // The driver is started afresh: a sound server that went away leaves its connection dead.
    SDL_AudioQuit();
    if (SDL_AudioInit(driver_.empty() ? nullptr : driver_.c_str()) != 0) return;
  }
  std::string error;
  if (!OpenDevice(error, true)) return;
  lost_ = false;
  Say(waitedFromStart_ ? "found a sound device: the sound plays from now on"
                       : "the sound device is back");
  waitedFromStart_ = false;
}

void AudioOutput::Handle(const SDL_Event& event) {
  if (!subsystem_ && !lost_) return;
  if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0 && device_ != 0 &&
      event.adevice.which == device_) {
    Lost();
  } else if (event.type == SDL_AUDIODEVICEADDED && event.adevice.iscapture == 0 && lost_) {
    // Starting the driver again announces its devices too: a try that failed must not set
    // off the next at once.
    const auto now = Steady::now();
    if (now - lastTry_ >= kQuickestRetry) {
      TryReopen(now);
    } else {
      nextTry_ = std::min(nextTry_, lastTry_ + kQuickestRetry);
    }
  }
}

void AudioOutput::Idle(Steady::time_point now) {
  if (!subsystem_ && !lost_) return;
  // A device SDL gave up on without telling (its server went away) stops playing.
  if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) Lost();
  if (!lost_) return;
  // Nobody else reads the schedule now: the live tones are kept for the device to come.
  tones_.Collect(clock_.PeriodsAt(now));
  if (now >= nextTry_) TryReopen(now);
}

void SDLCALL AudioOutput::Callback(void* self, Uint8* stream, int bytes) noexcept {
  static_cast<AudioOutput*>(self)->Fill(reinterpret_cast<float*>(stream),
                                        bytes / static_cast<int>(sizeof(float)));
}

void AudioOutput::Fill(float* out, int frames) noexcept {
  const std::span<float> samples(out, static_cast<std::size_t>(frames));
  // Away, ended or closing: fade out, then silence. The synthesiser stays where the fade left it
  // and goes on from there.
  const bool quiet = tones_.Muted() || clock_.Suspended() || closing_.load() || silent_.load();
  if (quiet && level_ <= 0) {
    std::fill(samples.begin(), samples.end(), 0.0f);
    // The schedule is still read, so that it never fills while nothing is heard.
    tones_.Collect(clock_.PeriodsAt(RealClock::SteadyClock::now()) - follower_->LatencyPeriods());
    resting_ = true;
    silentBlocks_.fetch_add(1);
    return;
  }
  if (resting_) {
    // The first block since the silence starts a burst of its own, anchored afresh: the
    // timeline may have moved meanwhile (a watched recording's seek).
    resting_ = false;
    follower_->Restart();
  }
  const ClockFollower::Step step =
      quiet ? ClockFollower::Step{false, synth_->Position(), follower_->Rate()}
            : follower_->Next(clock_.PeriodsAt(RealClock::SteadyClock::now()), synth_->Position());
  burstBlocks_.store(follower_->Burst(), std::memory_order_relaxed);
  if (step.jump) synth_->SetPosition(step.position);
  synth_->SetPeriodsPerSample(step.periodsPerSample);
  std::array<ToneRecord, ToneSchedule::kCapacity> tones;
  const std::size_t count = tones_.Snapshot(synth_->Position(), tones);
  synth_->Render(std::span<const ToneRecord>(tones.data(), count), samples);

  const float gain = gain_.load(std::memory_order_relaxed);
  if (!quiet && level_ >= 1 && gain == 1.0f) return;  // steady play: the samples as rendered
  const float delta = quiet ? -fadeStep_ : fadeStep_;
  for (float& sample : samples) {
    level_ = std::clamp(level_ + delta, 0.0f, 1.0f);
    sample *= level_ * gain;
  }
}

}  // namespace plonk

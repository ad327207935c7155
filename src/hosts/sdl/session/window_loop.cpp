#include "hosts/sdl/session/window_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "hosts/sdl/input/window_events.hpp"
#include "hosts/sdl/sound/audio_output.hpp"
#include "recording/recorder.hpp"

namespace plonk {

void OpenAudioOrSilence(AudioOutput& audio, const std::string& device) {
  std::string error;
  // SDL's reason would name the last driver it tried (ALSA), not what is missing.
  if (!OpenAudio(audio, device, error))
    Complain("no sound server or device: playing in silence until one starts");
}

void IdleEvents(WindowEvents& events, AudioOutput& audio) {
  events.Idle(std::chrono::steady_clock::now());
  audio.Idle(std::chrono::steady_clock::now());
}

void ReportRecordingProblem(Recorder* recorder, WindowEvents& events) {
  if (const auto problem = recorder ? recorder->TakeProblem() : std::nullopt) {
    Complain(*problem);
    events.ShowNotice(*problem);
  }
}

void PublishedWake::Arm(ScreenMailbox& mailbox) {
  mailbox.SetNotifier([this] {
    if (type_ != 0 && !pending_.exchange(true)) {
      SDL_Event event{};
      event.type = type_;
      // A wake-up that could not be queued must not stay pending, or no later picture would
      // wake the loop; its own timeout then finds the picture.
      if (SDL_PushEvent(&event) != 1) pending_.store(false);
    }
  });
}

bool PublishedWake::Take(const SDL_Event& event) {
  if (event.type != type_) return false;
  pending_.store(false);
  return true;
}

bool WindowPicture::TakeReset(const SDL_Event& event) {
  if (event.type != SDL_RENDER_TARGETS_RESET && event.type != SDL_RENDER_DEVICE_RESET) return false;
  presenter_.Invalidate();
  pending_ = true;
  return true;
}

int WindowPicture::Wait(int idleMillis, const WindowEvents& events) const {
  int wait = pending_ ? pacer_.MillisToNext(Steady::now()) : idleMillis;
  const int eventsWait = events.MillisToNext(Steady::now());
  if (eventsWait >= 0) wait = std::min(wait, eventsWait);
  return wait;
}

void WindowPicture::Take(ScreenMailbox& mailbox) {
  if (mailbox.TakeNewer(generation_, incoming_) && incoming_ != shown_) {
    shown_ = incoming_;
    presenter_.Upload(shown_);
    pending_ = true;
  }
}

}  // namespace plonk

#pragma once

// The steps a window's loop takes whether it runs a game or plays a recording: waking when a
// picture is published, waiting for and taking the events, and showing the newest picture when
// the pacer allows.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/sdl/window/frame_pacer.hpp"
#include "hosts/sdl/window/presenter.hpp"
#include "os/os.hpp"
#include "platform/screen.hpp"

namespace plonk {

class AudioOutput;
class Recorder;
class WindowEvents;

// Opens the sound device; without one the game plays in silence, and says so.
void OpenAudioOrSilence(AudioOutput& audio, const std::string& device);

// Lets the events and the sound do their timed work (a pad's repeat, a device come back).
void IdleEvents(WindowEvents& events, AudioOutput& audio);

// A recording's trouble (a full disk, a reader gone) is said on standard error and on the
// window. No recorder: nothing to say.
void ReportRecordingProblem(Recorder* recorder, WindowEvents& events);

// A published picture wakes the event wait; one wake-up event at a time is enough.
class PublishedWake {
 public:
  // type 0: no event could be registered, and the loop's own timeouts find the pictures.
  explicit PublishedWake(Uint32 type) : type_(type) {}
  PublishedWake(const PublishedWake&) = delete;
  PublishedWake& operator=(const PublishedWake&) = delete;

  // The mailbox's notifier pushes the wake-up (the notifier refers to this object).
  void Arm(ScreenMailbox& mailbox);
  // Whether event is the wake-up; the next picture may push another then.
  bool Take(const SDL_Event& event);

 private:
  Uint32 type_;
  std::atomic<bool> pending_{false};
};

// Sleeps up to wait milliseconds for an event (not at all for 0), then hands handle every event
// queued.
template <typename Handle>
void TakeEvents(int wait, Handle&& handle) {
  SDL_Event event;
  bool got = (wait > 0 ? SDL_WaitEventTimeout(&event, wait) : SDL_PollEvent(&event)) != 0;
  while (got) {
    handle(event);
    got = SDL_PollEvent(&event) != 0;
  }
}

// The newest published picture, and when the window shows it.
class WindowPicture {
 public:
  using Steady = std::chrono::steady_clock;

  explicit WindowPicture(Presenter& presenter)
      : presenter_(presenter), pacer_(presenter.HasVsync(), presenter.RefreshRate()) {}

  // Something new to show (a picture, a bar, the window's size).
  void Redraw() { pending_ = true; }
  // Whether event says the renderer lost what it drew; the picture is drawn again whole then.
  bool TakeReset(const SDL_Event& event);
  // How long the event wait may last: to the pacer's next slot while something is to be shown,
  // else idleMillis; never past the events' own next deadline (a pad's repeat).
  int Wait(int idleMillis, const WindowEvents& events) const;
  // Uploads a published picture newer than the one shown.
  void Take(ScreenMailbox& mailbox);
  // Composes and shows what is pending when the pacer allows; between runs between the two.
  template <typename Between>
  void Present(Between&& between) {
    if (!pending_ || !pacer_.Due(Steady::now())) return;
    pending_ = false;
    presenter_.Compose();
    between();
    presenter_.Show();
    pacer_.Presented(Steady::now());
  }

 private:
  Presenter& presenter_;
  Screen::Pixels incoming_{};
  Screen::Pixels shown_{};
  std::uint64_t generation_ = 0;
  FramePacer pacer_;
  bool pending_ = true;
};

}  // namespace plonk

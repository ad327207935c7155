#include "hosts/sdl/sdl_program.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/realtime_host.hpp"
#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/sdl/audio_output.hpp"
#include "hosts/sdl/key_mapping.hpp"
#include "hosts/sdl/presenter.hpp"
#include "platform/errors.hpp"
#include "platform/keyboard.hpp"
#include "platform/platform.hpp"

namespace plonk {

namespace {

static_assert(KeyActions::kCapacity >= SDL_TEXTINPUTEVENT_TEXT_SIZE + 1,
              "a text event and the key-down waiting for it fit in one KeyActions");

using Steady = std::chrono::steady_clock;

void Complain(const std::string& message) {
  std::fprintf(stderr, "plonk: %s\n", message.c_str());
}

// Paces presentation when it does not wait for the display's refresh itself: at most one
// present per refresh interval, a change coming in after a quiet spell shown at once.
class FramePacer {
 public:
  FramePacer(bool vsync, int hertz)
      : vsync_(vsync),
        interval_(std::chrono::duration_cast<Steady::duration>(std::chrono::seconds(1)) /
                  std::max(hertz, 1)),
        next_(Steady::now()) {}

  bool Due(Steady::time_point now) const { return vsync_ || now >= next_; }
  // How long the event wait may last before a pending picture is due.
  int MillisToNext(Steady::time_point now) const {
    if (vsync_) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1000));
  }
  void Presented(Steady::time_point now) { next_ = std::max(next_ + interval_, now); }

 private:
  bool vsync_;
  Steady::duration interval_;
  Steady::time_point next_;
};

struct Outcome {
  std::atomic<bool> done{false};
  bool fatal = false;
  std::string message;
};

int RunWithWindow(const std::function<void(Platform&)>& game) {
  Presenter presenter;
  std::string error;
  if (!presenter.Open(error)) {
    Complain("cannot open a window: " + error);
    return 1;
  }

  Keyboard keyboard;  // the game thread's alone: the window posts keys to the inbox
  KeyInbox inbox;
  ToneSchedule tones;
  ScreenMailbox mailbox;
  RealClock clock;
  AudioOutput audio(clock, tones);
  if (!audio.Open(error)) Complain("no sound device, playing in silence: " + error);
  RealtimeHost host(keyboard, inbox, clock, mailbox, tones);
  SDL_StartTextInput();

  const Uint32 gameDone = SDL_RegisterEvents(2);  // the game ended; a picture was published
  // A published picture wakes the event wait; one wake-up event at a time is enough.
  const Uint32 framePublished = gameDone != static_cast<Uint32>(-1) ? gameDone + 1 : 0;
  std::atomic<bool> wakePending{false};
  mailbox.SetNotifier([&] {
    if (framePublished != 0 && !wakePending.exchange(true)) {
      SDL_Event event{};
      event.type = framePublished;
      // A wake-up that could not be queued must not stay pending, or no later picture would
      // wake the loop; its own timeout then finds the picture.
      if (SDL_PushEvent(&event) != 1) wakePending.store(false);
    }
  });

  Outcome outcome;
  clock.Restart();  // period 0: the game starts now
  std::thread gameThread([&] {
    RealClock::PrepareWaitingThread();
    try {
      Platform platform(host, keyboard);
      game(platform);
    } catch (const ProgramEnded&) {
    } catch (const FatalError& e) {
      outcome.fatal = true;
      outcome.message = e.what();
    } catch (const std::exception& e) {
      outcome.fatal = true;
      outcome.message = e.what();
    } catch (...) {
      outcome.fatal = true;
      outcome.message = "the game stopped on an unknown error";
    }
    tones.Mute();
    outcome.done.store(true);
    if (gameDone != static_cast<Uint32>(-1)) {
      SDL_Event event{};
      event.type = gameDone;
      SDL_PushEvent(&event);
    }
  });

  KeyMapper mapper;
  Screen::Pixels incoming{};
  Screen::Pixels shown{};
  std::uint64_t generation = 0;
  FramePacer pacer(presenter.HasVsync(), presenter.RefreshRate());
  bool closing = false;
  bool pending = true;  // something new to show
  const auto handle = [&](const SDL_Event& event) {
    if (event.type == framePublished) {
      wakePending.store(false);
      return;
    }
    switch (event.type) {
      case SDL_QUIT:
        closing = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
        presenter.Invalidate();
        pending = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        presenter.Upload(shown);
        pending = true;
        break;
      case SDL_KEYDOWN:
        if (PostKeyActions(mapper.KeyDown(event.key.keysym.scancode, event.key.keysym.sym,
                                          event.key.keysym.mod, event.key.repeat != 0),
                           inbox)) {
          presenter.ToggleFullscreen();
          pending = true;
        }
        break;
      case SDL_KEYUP:
        PostKeyActions(
            mapper.KeyUp(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod),
            inbox);
        break;
      case SDL_TEXTINPUT:
        PostKeyActions(mapper.Text(event.text.text), inbox);
        break;
      default:
        PostKeyActions(mapper.Flush(), inbox);
        break;
    }
  };

  while (!closing && !outcome.done.load()) {
    // Sleep until an event, a published picture or the pacer's next slot; wake now and then
    // regardless, so that nothing is missed for long.
    const int wait = pending ? pacer.MillisToNext(Steady::now()) : 100;
    SDL_Event event;
    bool got = (wait > 0 ? SDL_WaitEventTimeout(&event, wait) : SDL_PollEvent(&event)) != 0;
    while (got) {
      handle(event);
      got = SDL_PollEvent(&event) != 0;
    }
    PostKeyActions(mapper.Flush(), inbox);
    if (closing || outcome.done.load()) break;
    if (mailbox.TakeNewer(generation, incoming) && incoming != shown) {
      shown = incoming;
      presenter.Upload(shown);
      pending = true;
    }
    if (pending && pacer.Due(Steady::now())) {
      presenter.Present();
      pacer.Presented(Steady::now());
      pending = false;
    }
  }

  // The window was closed, or the game ended: silence first, then let the game thread go.
  tones.Mute();
  audio.Close();
  clock.Quit();
  inbox.Interrupt();
  gameThread.join();
  if (outcome.fatal) {
    Complain(outcome.message);
    return 1;
  }
  return 0;
}

// Starts SDL's video on a real display. SDL would otherwise settle for its invisible
// drivers, and the game would run where nobody sees it; they are used only when asked for by
// name (SDL_VIDEODRIVER). Returns false with the first display's reason.
bool StartVideo(std::string& error) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    return false;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (error.empty()) error = SDL_GetError();
  }
  if (error.empty()) error = "no display driver";
  return false;
}

}  // namespace

int RunSdlProgram(const std::function<void(Platform&)>& game) {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  std::string error;
  if (SDL_Init(0) != 0 || !StartVideo(error)) {
    Complain("cannot open a window: " + (error.empty() ? std::string(SDL_GetError()) : error));
    SDL_Quit();
    return 1;
  }
  const int code = RunWithWindow(game);
  SDL_Quit();
  return code;
}

}  // namespace plonk

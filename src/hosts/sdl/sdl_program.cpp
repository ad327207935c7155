#include "hosts/sdl/sdl_program.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/realtime_host.hpp"
#include "hosts/realtime/recorder.hpp"
#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/sdl/audio_output.hpp"
#include "hosts/sdl/frame_pacer.hpp"
#include "hosts/sdl/key_mapping.hpp"
#include "hosts/sdl/presenter.hpp"
#include "hosts/sdl/watch_window.hpp"
#include "hosts/sdl/window_events.hpp"
#include "os/os.hpp"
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

struct Outcome {
  std::atomic<bool> done{false};
  bool fatal = false;
  std::string message;
};

// The window as the player asked for it: size, fullscreen, icon.
void ShapeWindow(const ProgramOptions& options, const WindowIcon& icon, Presenter& presenter) {
  SDL_Window* window = presenter.Window();
  if (options.scale > 0) {
    SDL_SetWindowSize(window, 320 * options.scale, 240 * options.scale);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  if (icon.size > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.size * icon.size * 4)) {
    // SDL copies the pixels; the surface only borrows them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.size,
                                           icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window, surface);
      SDL_FreeSurface(surface);
    }
  }
  if (options.fullscreen) presenter.ToggleFullscreen();
}

int RunWithWindow(const ProgramOptions& options, const WindowIcon& icon, Recorder* recorder,
                  std::optional<WatchScript>& watched, const std::function<void(Platform&)>& game) {
  Presenter presenter;
  std::string error;
  if (!presenter.Open(error)) {
    Complain("cannot open a window: " + error);
    return 1;
  }
  ShapeWindow(options, icon, presenter);
  if (watched) return RunWatchWindow(options, presenter, recorder, std::move(*watched), game);

  Keyboard keyboard;  // the game thread's alone: the window posts keys to the inbox
  KeyInbox inbox;
  ToneSchedule tones;
  ScreenMailbox mailbox;
  RealClock clock;
  AudioOutput audio(clock, tones);
  if (!audio.Open(error)) Complain("no sound device, playing in silence: " + error);
  RealtimeHost realtimeHost(keyboard, inbox, clock, mailbox, tones);
  std::optional<RecordingHost> recordingHost;
  if (recorder != nullptr) {
    recordingHost.emplace(realtimeHost, *recorder);
    inbox.SetObserver(
        [recorder](std::int64_t at, const KeyAction& action) { recorder->Note(at, action); });
  }
  Host& host = recordingHost ? static_cast<Host&>(*recordingHost) : realtimeHost;
  WindowEvents events(options, presenter.Window(), presenter, inbox, clock, mailbox);
  events.OpenGamepads();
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
  if (recorder != nullptr) recorder->Begin(clock.StartHundredths());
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

  Screen::Pixels incoming{};
  Screen::Pixels shown{};
  std::uint64_t generation = 0;
  FramePacer pacer(presenter.HasVsync(), presenter.RefreshRate());
  bool pending = true;                 // something new to show
  std::optional<WatchScript> dropped;  // a recording dropped on the window: it plays next
  const auto handle = [&](const SDL_Event& event) {
    if (event.type == framePublished) {
      wakePending.store(false);
      return;
    }
    if (event.type == SDL_DROPFILE) {
      dropped = DroppedScript(event.drop);
      return;
    }
    switch (event.type) {
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        presenter.Invalidate();
        pending = true;
        break;
      default:
        if (events.Handle(event)) pending = true;
        break;
    }
  };

  while (!events.Closing() && !outcome.done.load() && !dropped) {
    // Sleep until an event, a published picture, the pacer's next slot or the events' own next
    // deadline (a pad's repeat); wake now and then regardless, so that nothing is missed for
    // long.
    int wait = pending ? pacer.MillisToNext(Steady::now()) : 100;
    const int eventsWait = events.MillisToNext(Steady::now());
    if (eventsWait >= 0) wait = std::min(wait, eventsWait);
    SDL_Event event;
    bool got = (wait > 0 ? SDL_WaitEventTimeout(&event, wait) : SDL_PollEvent(&event)) != 0;
    while (got) {
      handle(event);
      got = SDL_PollEvent(&event) != 0;
    }
    events.Idle(Steady::now());
    if (const auto problem = recorder != nullptr ? recorder->TakeProblem() : std::nullopt) {
      Complain(*problem);
      events.ShowNotice(*problem);
    }
    if (events.Closing() || outcome.done.load() || dropped) break;
    if (mailbox.TakeNewer(generation, incoming) && incoming != shown) {
      shown = incoming;
      presenter.Upload(shown);
      pending = true;
    }
    if (pending && pacer.Due(Steady::now())) {
      pending = false;
      presenter.Compose();
      // Keys that came in while the picture was drawn reach the game before it is shown.
      for (SDL_Event event; SDL_PollEvent(&event) != 0;)
        handle(event);
      events.Idle(Steady::now());
      presenter.Show();
      pacer.Presented(Steady::now());
    }
  }

  // The window was closed, or the game ended: silence first, then let the game thread go.
  tones.Mute();
  audio.Close();
  clock.Quit();
  inbox.Interrupt();
  gameThread.join();
  if (recorder != nullptr && !recorder->Close(error)) Complain(error);
  if (outcome.fatal) {
    Complain(outcome.message);
    return 1;
  }
  if (dropped) return RunWatchWindow(options, presenter, nullptr, std::move(*dropped), game);
  return 0;
}

// Whether a variable is set to something.
bool IsSet(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != 0;
}

// The displays the drivers were pointed at, for the message when none opens.
std::string DisplaysTried() {
  const auto show = [](const char* name) {
    const char* value = SDL_getenv(name);
    std::string text = name;
    if (value != nullptr && *value != 0) {
      text += '=';
      text += value;
    } else {
      text += " (not set)";
    }
    return text;
  };
  return show("DISPLAY") + " or " + show("WAYLAND_DISPLAY");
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
    // With neither a Wayland display nor a runtime folder to find one in there is nothing to
    // connect to, and libwayland would print its own complaint on standard error first.
    if (name == "wayland" && !IsSet("WAYLAND_DISPLAY") && !IsSet("XDG_RUNTIME_DIR")) continue;
    // Over the environment: an empty SDL_VIDEODRIVER would otherwise stand in for this hint
    // and let SDL pick its invisible drivers after all.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (error.empty()) error = SDL_GetError();
  }
  if (error.empty()) error = "no display driver";
  return false;
}

// SDL's own log lines, held back while the display is looked for, so that the player's first
// line is ours when there is none.
void QuietLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

int RunSdlProgram(const ProgramOptions& options, const WindowIcon& icon,
                  const std::function<void(Platform&)>& game) {
  // A file to watch is read whole first: a bad one stops plonk before any window opens.
  std::optional<WatchScript> watched;
  if (!options.play.empty()) {
    std::string error;
    watched.emplace();
    if (!LoadWatchFile(options.play, *watched, error)) {
      Complain(error);
      return 2;
    }
    std::error_code ignored;
    if (!options.record.empty() &&
        std::filesystem::equivalent(options.play, options.record, ignored)) {
      Complain("--record " + options.record +
               " is the recording being played: it is never written to");
      return 2;
    }
    if (watched->endsEarly) Complain(options.play + ": recording ends early");
  }
  // A recording that cannot be written stops the game before any window opens.
  std::optional<Recorder> recorder;
  if (!options.record.empty()) {
    recorder.emplace();
    std::string error;
    if (!recorder->Open(options.record, error)) {
      Complain(error);
      return 2;
    }
  }

  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Plonkatronicwhizzle");
  // The window class the desktop entry and the icon are found by (X11's WM_CLASS, Wayland's
  // app id); the player's own setting wins.
  if (!options.applicationId.empty()) {
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.applicationId.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.applicationId.c_str(), 0);
  }
  SDL_LogOutputFunction previousLog = nullptr;
  void* previousLogData = nullptr;
  SDL_LogGetOutputFunction(&previousLog, &previousLogData);
  SDL_LogSetOutputFunction(&QuietLog, nullptr);
  std::string error;
  const bool started = SDL_Init(0) == 0 && StartVideo(error);
  OnStopRequest([] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  SDL_LogSetOutputFunction(previousLog, previousLogData);
  if (!started) {
    Complain("cannot open a window: no display at " + DisplaysTried() + ": " +
             (error.empty() ? std::string(SDL_GetError()) : error));
    SDL_Quit();
    return 1;
  }
  const int code = RunWithWindow(options, icon, recorder ? &*recorder : nullptr, watched, game);
  SDL_Quit();
  return code;
}

}  // namespace plonk

#include "hosts/sdl/session/session.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "hosts/realtime/view_geometry.hpp"
#include "hosts/sdl/input/key_mapping.hpp"
#include "hosts/sdl/input/window_events.hpp"
#include "hosts/sdl/session/display_watch.hpp"
#include "hosts/sdl/session/end_signals.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "hosts/sdl/session/watch_window.hpp"
#include "hosts/sdl/session/window_loop.hpp"
#include "hosts/sdl/window/window_place.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"

namespace plonk {

namespace {

static_assert(KeyActions::kCapacity >= SDL_TEXTINPUTEVENT_TEXT_SIZE + 1,
              "a text event and the key-down waiting for it fit in one KeyActions");

using Steady = std::chrono::steady_clock;

// How long a lost display waits for the game thread to record the end before writing it
// itself: the game thread needs no display to get there, only to leave its wait.
constexpr auto kEndRecordedWithin = std::chrono::seconds(2);

}  // namespace

std::int64_t ReachHost::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) {
  reached_.store(now);
  const std::int64_t at = inner_.Wait(now, end, wakeOnKeyDown);
  reached_.store(at);
  return at;
}

void ReachHost::Ending(std::int64_t at) {
  ended_ = true;
  reached_.store(at);
  inner_.Ending(at);
}

Session::Session(const ProgramOptions& options) : options_(options) {}

Session::~Session() {
  UnwatchDisplay();
  Finish();
}

void Session::Complain(const std::string& message) const {
  std::fprintf(stderr, "plonk: %s\n", message.c_str());
}

bool Session::OpenRecording(std::string& error) {
  if (options_.record.empty()) return true;
  recorder_.emplace();
  if (!recorder_->Open(options_.record, error)) {
    recorder_.reset();
    return false;
  }
  recording_ = true;
  return true;
}

bool Session::OpenWindow(const WindowIcon& icon, std::string& error) {
  if (!presenter_.Open(error)) {
    error = "cannot open a window: " + error;
    return false;
  }
  SDL_Window* window = presenter_.Window();
  if (options_.scale > 0) {
    int scale = options_.scale;
    SDL_Rect usable{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      scale = FittingScale(options_.scale, usable.w, usable.h);
      if (scale != options_.scale)
        Complain("--scale " + std::to_string(options_.scale) + " does not fit the desktop (" +
                 std::to_string(usable.w) + "x" + std::to_string(usable.h) + "); using " +
                 std::to_string(scale));
    }
    SDL_SetWindowSize(window, 320 * scale, 240 * scale);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  RestoreWindowPlace(window, options_.settings);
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
  if (options_.fullscreen) presenter_.ToggleFullscreen();
  WatchDisplay(
      window,
      [](void* session, const char* name) { static_cast<Session*>(session)->DisplayLost(name); },
      this);
  return true;
}

void Session::GameMain(const std::function<void(Platform&)>& game) {
  RealClock::PrepareWaitingThread();
  SessionEnd reason = SessionEnd::ProgramEnded;
  std::string message;
  try {
    Platform platform(host_, keyboard_);
    game(platform);
  } catch (...) {
    try {
      throw;
    } catch (const ProgramEnded&) {
      // Either the game's own end, or the window's side ended every wait and says why.
      const int requested = requested_.load();
      if (!host_.Ended())
        reason = requested >= 0 ? static_cast<SessionEnd>(requested) : SessionEnd::WindowClosed;
    } catch (const std::exception& e) {
      reason = SessionEnd::FatalError;
      message = e.what();
    } catch (...) {
      reason = SessionEnd::FatalError;
      message = "the game stopped on an unknown error";
    }
  }
  SessionEnded(host_.Reached(), reason, message);
}

void Session::SessionEnded(std::int64_t period, SessionEnd reason, const std::string& message) {
  tones_.Mute();
  // The recording's last line: the game's own end, or a stop at the period reached. A fatal
  // error comes inside that period's run, before its stop, so the replay meets the same error.
  if (recorder_) {
    if (reason == SessionEnd::ProgramEnded) {
      recorder_->Ended(period);
    } else {
      recorder_->Stopped(period);
    }
  }
  // Told here when only the game knows of it; a lost display was told first by the side that
  // found it, and the other ends are the player's own doing.
  if (reason == SessionEnd::FatalError) Complain(message);
  end_ = reason;
  done_.store(true);
  if (gameDone_ != static_cast<Uint32>(-1)) {
    SDL_Event event{};
    event.type = gameDone_;
    SDL_PushEvent(&event);
  }
}

void Session::RequestEnd(SessionEnd reason) {
  int none = -1;
  requested_.compare_exchange_strong(none, static_cast<int>(reason));
  tones_.Mute();
  wake_.Quit();
}

void Session::DisplayLost(std::string_view displayName) {
  // Our line first: Xlib's own never comes, since this does not return.
  std::fprintf(stderr, "plonk: lost the display %.*s\n", static_cast<int>(displayName.size()),
               displayName.data());
  RequestEnd(SessionEnd::DisplayLost);
  // With no game begun there is nothing to end: the recording keeps nothing of it.
  const bool started = game_.joinable();
  const auto deadline = Steady::now() + kEndRecordedWithin;
  while (started && !done_.load() && Steady::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (started && !done_.load() && recorder_) recorder_->Stopped(host_.Reached());
  if (recorder_ && recording_) {
    std::string error;
    if (!recorder_->Close(error)) Complain(error);
  }
  std::fflush(stdout);
  std::_Exit(1);  // no exit handlers: SDL's would talk to the display that is gone
}

void Session::Finish() {
  if (finished_) return;
  finished_ = true;
  tones_.Mute();
  audio_.Close();
  wake_.Quit();
  if (game_.joinable()) game_.join();
  if (recorder_ && recording_) {
    std::string error;
    if (!recorder_->Close(error)) Complain(error);
    recording_ = false;
  }
}

int Session::Watch(WatchScript watched, const std::function<void(Platform&)>& game) {
  return RunWatchWindow(options_, presenter_, recorder_ ? &*recorder_ : nullptr, std::move(watched),
                        game);
}

void Session::KeepWindowPlace() {
  std::string error;
  if (const auto place = WindowPlaceNow(presenter_.Window(), presenter_.Fullscreen())) {
    if (!SaveWindowPlace(options_.configFile, *place, error)) Complain(error);
  }
}

int Session::Run(const std::function<void(Platform&)>& game) {
  OpenAudioOrSilence(audio_, options_.settings.device);
  if (recorder_) {
    inbox_.SetObserver(
        [this](std::int64_t at, const KeyAction& action) { recorder_->Note(at, action); });
  }
  WindowEvents events(options_, presenter_.Window(), presenter_, inbox_, clock_, mailbox_);
  events.OpenGamepads();
  events.SetAudio(&audio_);
  SDL_StartTextInput();

  gameDone_ = SDL_RegisterEvents(2);  // the game ended; a picture was published
  PublishedWake wake(gameDone_ != static_cast<Uint32>(-1) ? gameDone_ + 1 : 0);
  wake.Arm(mailbox_);

  clock_.Restart();  // period 0: the game starts now
  if (recorder_) recorder_->Begin(clock_.StartHundredths());
  game_ = std::jthread([this, &game] { GameMain(game); });

  WindowPicture picture(presenter_);
  std::optional<WatchScript> dropped;  // a recording dropped on the window: it plays next
  const auto handle = [&](const SDL_Event& event) {
    if (wake.Take(event) || picture.TakeReset(event)) return;
    if (event.type == SDL_DROPFILE) {
      // The player leaves this game for the recording: it ends as a closed window does.
      dropped = DroppedScript(event.drop);
      if (dropped) RequestEnd(SessionEnd::WindowClosed);
      return;
    }
    audio_.Handle(event);
    if (events.Handle(event)) picture.Redraw();
  };
  // Whether the session should end now, from the window's side or the game's.
  const auto over = [&] {
    if (done_.load() || dropped) return true;
    if (CaughtEndSignal() != 0) {
      RequestEnd(SessionEnd::Signal);
      return true;
    }
    if (!events.Closing()) return false;
    if (DisplayFailed(presenter_.Window())) {
      std::fprintf(stderr, "plonk: lost the display %s\n",
                   DisplayName(presenter_.Window()).c_str());
      RequestEnd(SessionEnd::DisplayLost);
    } else {
      RequestEnd(SessionEnd::WindowClosed);
    }
    return true;
  };

  while (!over()) {
    // Sleep until an event, a published picture, the pacer's next slot or the events' own next
    // deadline (a pad's repeat); wake now and then regardless, so that nothing is missed for
    // long.
    TakeEvents(picture.Wait(100, events), handle);
    IdleEvents(events, audio_);
    ReportRecordingProblem(recorder_ ? &*recorder_ : nullptr, events);
    if (over()) break;
    picture.Take(mailbox_);
    picture.Present([&] {
      // Keys that came in while the picture was drawn reach the game before it is shown.
      for (SDL_Event event; SDL_PollEvent(&event) != 0;)
        handle(event);
      events.Idle(Steady::now());
    });
  }

  Finish();
  mailbox_.SetNotifier(nullptr);
  switch (end_) {
    case SessionEnd::FatalError:
    case SessionEnd::DisplayLost:
      return 1;
    case SessionEnd::WindowClosed:
    case SessionEnd::ProgramEnded:
    case SessionEnd::Signal:
      break;
  }
  if (dropped) return RunWatchWindow(options_, presenter_, nullptr, std::move(*dropped), game);
  return 0;
}

}  // namespace plonk

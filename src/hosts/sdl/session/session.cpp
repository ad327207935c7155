#include "hosts/sdl/session/session.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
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
#include "script/packed_keys.hpp"
#include "script/script.hpp"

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
  if (recorder_ && !recorderUsed_) {
    // Nothing was ever recorded: a file made for it is removed again.
    std::string error;
    if (!recorder_->Close(error)) Complain(error);
  }
}

bool Session::OpenRecording(std::string& error) {
  if (options_.record.empty()) return true;
  recorder_.emplace();
  if (!recorder_->Open(options_.record, error)) {
    recorder_.reset();
    return false;
  }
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

void Session::GameMain(SessionPlay& play, bool watching, const std::function<void()>& body) {
  RealClock::PrepareWaitingThread();
  play.gameId.store(std::this_thread::get_id());
  // A game that returns has ended as EndProgram ends it; a watch returns when it is left.
  bool quit = false;
  SessionEnd reason = SessionEnd::GameEnded;
  std::string message;
  try {
    body();
    quit = watching;
  } catch (...) {
    try {
      throw;
    } catch (const ProgramEnded&) {
      // The game's own end (EndProgram).
    } catch (const HostQuit&) {
      quit = true;
    } catch (const std::exception& e) {
      reason = SessionEnd::FatalError;
      message = e.what();
    } catch (...) {
      reason = SessionEnd::FatalError;
      message = "the game stopped on an unknown error";
    }
  }
  // The window's side ended every wait, and says why (a watch's live game may have ended by
  // itself first).
  if (quit && !play.host.Ended()) {
    const int requested = play.requested.load();
    reason = requested >= 0 ? static_cast<SessionEnd>(requested) : SessionEnd::WindowClosed;
  }
  SessionEnded(play, play.host.Reached(), reason, message);
}

void Session::SessionEnded(SessionPlay& play, std::int64_t period, SessionEnd reason,
                           const std::string& message) {
  if (play.endTaken.exchange(true)) return;
  play.tones.Mute();
  // The recording's last line: the game's own end, or a stop at the period reached. A fatal
  // error comes inside that period's run, before its stop, so the replay meets the same error.
  if (play.recorder != nullptr && play.recording.load()) {
    if (reason == SessionEnd::GameEnded) {
      play.recorder->Ended(period);
    } else {
      play.recorder->Stopped(period);
    }
  }
  // Told here when only the game knows of it; a lost display was told first by the side that
  // found it, and the other ends are the player's own doing.
  if (reason == SessionEnd::FatalError) Complain(message);
  play.end = reason;
  play.done.store(true);
  // With the display gone, telling the window would only meet the loss again.
  if (gameDone_ != static_cast<Uint32>(-1) && !displayLost_.load()) {
    SDL_Event event{};
    event.type = gameDone_;
    SDL_PushEvent(&event);
  }
}

void Session::RequestEnd(SessionPlay& play, SessionEnd reason) {
  int none = -1;
  play.requested.compare_exchange_strong(none, static_cast<int>(reason));
  play.tones.Mute();
  if (play.watch != nullptr) play.watch->Quit();
  play.wake.Quit();
}

void Session::TellDisplayLost(std::string_view displayName) {
  if (displayTold_.exchange(true)) return;
  std::fprintf(stderr, "plonk: lost the display %.*s\n", static_cast<int>(displayName.size()),
               displayName.data());
}

void Session::DisplayLost(std::string_view displayName) {
  SessionPlay* play = current_.load();
  const bool onGame = play != nullptr && play->gameId.load() == std::this_thread::get_id();
  if (displayLost_.exchange(true)) {
    // Another thread is already ending the process; the game thread says it waits here, so
    // that the other records its end for it instead of waiting for it.
    if (onGame) play->gameParked.store(true);
    for (;;)
      std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // Our line first: Xlib's own never comes, since this does not return.
  TellDisplayLost(displayName);
  if (play != nullptr) {
    RequestEnd(*play, SessionEnd::DisplayLost);
    // With no game begun there is nothing to end: the recording keeps nothing of it. The game
    // thread records its own end; found on it, the loss is recorded here, never waited for.
    if (play->game.joinable() && !onGame) {
      const auto deadline = Steady::now() + kEndRecordedWithin;
      while (!play->done.load() && !play->gameParked.load() && Steady::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (play->game.joinable()) {
      SessionEnded(*play, play->host.Reached(), SessionEnd::DisplayLost, {});
      // A game thread already in SessionEnded finishes its line before the file is closed.
      const auto deadline = Steady::now() + kEndRecordedWithin;
      while (!onGame && !play->done.load() && !play->gameParked.load() && Steady::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (play->recorder != nullptr && play->recording.load()) {
      std::string error;
      if (!play->recorder->Close(error)) Complain(error);
    }
  }
  std::fflush(stdout);
  std::_Exit(1);  // no exit handlers: SDL's would talk to the display that is gone
}

void Session::Finish(SessionPlay& play) {
  play.tones.Mute();
  play.audio.Close();
  if (play.watch != nullptr) play.watch->Quit();
  play.wake.Quit();
  if (play.game.joinable()) play.game.join();
  if (play.recorder != nullptr && play.recording.load()) {
    recorderUsed_ = true;
    std::string error;
    if (!play.recorder->Close(error)) Complain(error);
  }
}

void Session::KeepSettings() {
  std::string error;
  const SettingsWriteBack back{WindowPlaceNow(presenter_.Window(), presenter_.Fullscreen()),
                               presenter_.KeptVolume()};
  if (!WriteBackSettings(options_.configFile, back, error)) Complain(error);
}

int Session::Run(std::optional<WatchScript> watched, const std::function<void(Platform&)>& game) {
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  gameDone_ = SDL_RegisterEvents(2);  // the game ended; a picture was published
  for (;;) {
    std::optional<WatchScript> next;
    int code = 0;
    {
      auto play = std::make_unique<SessionPlay>(options_);
      // A recording belongs to the first play that records.
      if (recorder_ && !recorderUsed_) play->recorder = &*recorder_;
      current_.store(play.get());
      code = Play(*play, std::move(watched), game, next);
      current_.store(nullptr);
    }
    if (!next || code != 0) return code;
    watched = std::move(next);
  }
}

int Session::Play(SessionPlay& play, std::optional<WatchScript> watched,
                  const std::function<void(Platform&)>& game, std::optional<WatchScript>& next) {
  // Watching goes on while the window is away; a game taken over pauses as any game does.
  if (watched) play.options.pauseAway = false;
  OpenAudioOrSilence(play.audio, options_.settings.device);
  Recorder* recorder = play.recorder;
  ClipRecording& clipKeys = play.clipKeys;
  play.inbox.SetObserver([recorder, &clipKeys](std::int64_t at, const KeyAction& action) {
    if (recorder != nullptr) recorder->Note(at, action);
    clipKeys.Note(at, action);
  });
  WindowEvents events(play.options, presenter_.Window(), presenter_, play.inbox, play.clock,
                      play.mailbox);
  events.OpenGamepads();
  events.SetAudio(&play.audio);
  SDL_StartTextInput();

  PublishedWake published(gameDone_ != static_cast<Uint32>(-1) ? gameDone_ + 1 : 0);
  published.Arm(play.mailbox);

  std::optional<DesktopWatch> surroundings;
  std::optional<Watch> watch;
  std::optional<WatchWindow> watching;
  if (watched) {
    surroundings.emplace(play.wake, play.clock, play.audio, play.mailbox, play.tones, play.host,
                         play.recorder, play.recording);
    watch.emplace(std::move(*watched), *surroundings);
    surroundings->SetWatched(&watch->Watched());
    watching.emplace(*watch, *surroundings, presenter_);
    play.watch = &*watch;
    play.game =
        std::jthread([&] { GameMain(play, true, [&] { watch->Run(play.keyboard, game); }); });
  } else {
    play.clock.Restart();  // period 0: the game starts now
    play.clipKeys.Begin(play.clock.StartHundredths());
    if (play.recorder != nullptr) {
      play.recorder->Begin(play.clock.StartHundredths());
      play.recording.store(true);
    }
    play.game = std::jthread([&] {
      GameMain(play, false, [&] {
        Platform platform(play.host, play.keyboard);
        game(platform);
      });
    });
  }

  // F8: a clip of the game's keys up to the period reached, or of the recording watched up to
  // the picture shown (a game taken over has none: its keys before the take-over are the
  // recording's, which the clip would have to join).
  events.SetClips([&] {
    ClipSource source;
    if (watch) {
      const WatchView view = watch->View();
      if (view.takenOver) {
        source.unavailable = "no clips of a game taken over";
        return source;
      }
      const WatchScript& shown = watch->Watched();
      source.script = [start = shown.startHundredths, keys = shown.keys, last = view.period] {
        Script script;
        script.startHundredths = start;
        for (PackedKeys::Reader reader(keys); const ScriptEvent* event = reader.Peek();
             reader.Pop()) {
          if (event->period > last) break;
          script.events.push_back(*event);
        }
        return script;
      };
      source.last = view.period;
    } else if (auto text = play.clipKeys.SoFar(play.host.Reached())) {
      source.script = [text = std::move(text->text)] { return ParseScript(text); };
      source.last = text->last;
    } else {
      source.unavailable = "the session is too long for a clip";
    }
    return source;
  });

  WindowPicture picture(presenter_);
  const auto handle = [&](const SDL_Event& event) {
    if (published.Take(event) || picture.TakeReset(event)) return;
    if (event.type == SDL_DROPFILE) {
      // The player leaves this play for the recording (unless it cannot be read): it ends as a
      // closed window does.
      next = DroppedScript(event.drop);
      if (next) RequestEnd(play, SessionEnd::WindowClosed);
      return;
    }
    play.audio.Handle(event);
    if (watching && !watching->TakenOver()) {
      if (watching->Handle(event, events)) picture.Redraw();
    } else if (events.Handle(event)) {
      picture.Redraw();
    }
  };
  // Whether the play should end now, from the window's side or the game's.
  const auto over = [&] {
    if (play.done.load() || next) return true;
    if (CaughtEndSignal() != 0) {
      RequestEnd(play, SessionEnd::Signal);
      return true;
    }
    if (watching && watching->Leaving()) {
      RequestEnd(play, SessionEnd::WindowClosed);
      return true;
    }
    if (!events.Closing()) return false;
    if (DisplayFailed(presenter_.Window())) {
      TellDisplayLost(DisplayName(presenter_.Window()));
      RequestEnd(play, SessionEnd::DisplayLost);
    } else {
      RequestEnd(play, SessionEnd::WindowClosed);
    }
    return true;
  };

  while (!over()) {
    // Sleep until an event, a published picture, the pacer's next slot or the events' own next
    // deadline (a pad's repeat); wake now and then regardless, so that nothing is missed for
    // long. A watch looks at its position more often.
    const bool controls = watching && !watching->TakenOver();
    TakeEvents(picture.Wait(controls ? 20 : 100, events), handle);
    if (controls && watching->Flush()) picture.Redraw();
    IdleEvents(events, play.audio);
    ReportRecordingProblem(play.recording.load() ? play.recorder : nullptr, events);
    if (over()) break;
    if (watching && watching->Update(play.options, options_)) picture.Redraw();
    picture.Take(play.mailbox);
    picture.Present([&] {
      // Keys that came in while the picture was drawn reach the game before it is shown.
      for (SDL_Event event; SDL_PollEvent(&event) != 0;)
        handle(event);
      events.Idle(Steady::now());
    });
  }

  Finish(play);
  play.mailbox.SetNotifier(nullptr);
  presenter_.SetBar(-1);
  if (watching && watching->TakenOver()) SDL_SetWindowTitle(presenter_.Window(), Presenter::kTitle);
  play.watch = nullptr;
  switch (play.end) {
    case SessionEnd::FatalError:
    case SessionEnd::DisplayLost:
      return 1;
    case SessionEnd::WindowClosed:
    case SessionEnd::GameEnded:
    case SessionEnd::Signal:
      break;
  }
  return 0;
}

}  // namespace plonk

/*
 * Joins a watched recording to the window that plays it, and reads such recordings from disk.
 * DesktopWatch hands pictures and tones to the play's mailbox and schedule, while WatchWindow
 * turns SDL events into watch controls and, on each Update, copies the watch's state to the title,
 * the bar and the sound's clock. The two sides meet at the take-over: TakeOver sets taken_, which
 * stops Follow from moving the clock, and Update later sees the change in the view and sets
 * takenOver_. A file passes through LoadWatchFile, whether or not it was dropped on the window.
 */
#include "hosts/sdl/session/watch_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/realtime_host.hpp"
#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/realtime/wake.hpp"
#include "hosts/sdl/input/key_mapping.hpp"
#include "hosts/sdl/input/window_events.hpp"
#include "hosts/sdl/session/end_signals.hpp"
#include "hosts/sdl/session/window_loop.hpp"
#include "hosts/sdl/sound/audio_output.hpp"
#include "hosts/sdl/window/presenter.hpp"
#include "os/os.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"
#include "recording/recorder.hpp"

namespace plonk {

namespace {

using Steady = std::chrono::steady_clock;

}  // namespace

// Steady time, since SleepUntil and Follow turn such nanoseconds back into instants of the same
// clock.
std::int64_t DesktopWatch::NowNanos() {
  return NanosOf(Steady::now());
}

// The woken_ flag keeps a WakeWatch that comes before the sleep: the predicate is already true, so
// the sleep ends at once. It is cleared on the way out, still under the lock, so one wake ends one
// sleep, and several before it count as one.
void DesktopWatch::SleepUntil(std::int64_t untilNanos) {
  Wake::Lock lock = wake_.Hold();
  const auto woken = [this] { return woken_; };
  if (untilNanos == kForever) {
    wake_.Sleep(lock, woken);
  } else {
    wake_.SleepUntil(lock, InstantOfNanos(untilNanos), woken);
  }
  woken_ = false;
}

void DesktopWatch::WakeWatch() {
  {
    Wake::Lock lock = wake_.Hold();
    woken_ = true;
  }
  wake_.Notify();
}

void DesktopWatch::Show(const Screen& screen) {
  mailbox_.Publish(screen.Image());
}

void DesktopWatch::ToneQueued(const ToneRecord& tone) {
  tones_.Add(tone);
}

void DesktopWatch::ToneCut(std::int64_t at) {
  tones_.Cut(at);
}

// A cut at period 0 leaves no tone at all.
void DesktopWatch::Restarted() {
  tones_.Cut(0);
}

Host& DesktopWatch::TakeOver(std::int64_t at) {
  // From here on the main thread no longer moves the clock (Follow looks at taken_ first).
  taken_.store(true);
  // Period at is tied to the present instant, so the live game goes on from the period the watch
  // had reached.
  clock_.Rebase(at, Steady::now());
  audio_.SetSilent(false);
  if (recorder_ != nullptr && watched_ != nullptr) {
    // The recording starts as the watched one did, so that it replays to the same game.
    recorder_->Begin(watched_->startHundredths);
    // Only actions up to at are copied: with a take-over at period 500, a key watched at 600 stays
    // out of the new recording.
    for (const WatchedAction& action : WatchedActionsUpTo(*watched_, at)) {
      const KeyAction::Kind kind = action.kind == WatchedAction::Kind::Press
                                       ? KeyAction::Kind::Press
                                       : KeyAction::Kind::Release;
      recorder_->Note(action.period, KeyAction{kind, action.key});
    }
    // Set last, so that whoever sees the flag finds the recording begun and the watched keys
    // already noted.
    recording_.store(true);
  }
  return live_;
}

void DesktopWatch::Follow(const WatchView& view) {
  if (taken_.load()) return;
  clock_.Rebase(view.anchorPeriod, InstantOfNanos(view.anchorNanos));
  audio_.SetSilent(!view.Audible());
}

bool WatchWindow::Control(const KeyActions& actions) {
  bool redraw = false;
  for (const KeyAction& action : actions.View()) {
    if (action.kind == KeyAction::Kind::Fullscreen) {
      presenter_.ToggleFullscreen();
      redraw = true;
    } else if (action.kind == KeyAction::Kind::Press) {
      // A refused control means leaving, and later keys do not take it back. Releases fall through
      // both branches and do nothing.
      if (!watch_.Control(WatchControlOf(action.key))) leaving_ = true;
    }
  }
  return redraw;
}

bool WatchWindow::Flush() {
  // After the take-over a key still held back by this mapper is dropped, not given to the watch.
  return takenOver_ ? false : Control(mapper_.Flush());
}

bool WatchWindow::Handle(const SDL_Event& event, WindowEvents& events) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // The window's own keys are taken out first, so the mapper never sees them.
      if (events.ForTheWindow(event.key)) return events.Handle(event);  // a shot, the volume
      return Control(mapper_.KeyDown(event.key.keysym.scancode, event.key.keysym.sym,
                                     event.key.keysym.mod, event.key.repeat != 0));
    case SDL_KEYUP:
      return Control(
          mapper_.KeyUp(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod));
    case SDL_TEXTINPUT:
      return Control(mapper_.Text(event.text.text));
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
      return events.Handle(event);
    default:
      return false;  // the pads play only once the game is taken over
  }
}

bool WatchWindow::Update(ProgramOptions& playOptions, const ProgramOptions& options) {
  // The take-over below is handled once; from then on the title and the bar are left alone.
  if (takenOver_) return false;
  const WatchView view = watch_.View();
  if (view.takenOver) {
    takenOver_ = true;
    SDL_SetWindowTitle(presenter_.Window(), Presenter::kTitle);
    playOptions.pauseAway = options.pauseAway;
    return presenter_.SetBar(-1);
  }
  const std::uint64_t now = watch_.AnchorGeneration();
  // The clock is rebased only when the anchor's generation changes, not on every pass of the loop.
  if (now != anchors_) {
    anchors_ = now;
    surroundings_.Follow(view);
  }
  const std::string line = PositionLine(view, watch_.EndsEarly());
  if (line != title_) {
    title_ = line;
    SDL_SetWindowTitle(presenter_.Window(), title_.c_str());
  }
  // Period 50 of 200 fills a quarter of the bar; a recording with last at 0 shows it full, which
  // also avoids dividing by zero.
  const double fraction =
      view.last > 0 ? static_cast<double>(view.period) / static_cast<double>(view.last) : 1.0;
  return presenter_.SetBar(fraction);
}

bool LoadWatchFile(const std::string& path, WatchScript& watched, std::string& error) {
  // Read as the runner reads a script (a folder says "Is a directory"), into one string of the
  // file's size: a long recording is held whole only while it is read.
  std::FILE* file = OpenFile(PathOfUtf8(path), "rb");
  if (file == nullptr) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  std::error_code noSize;
  const std::uintmax_t size = std::filesystem::file_size(PathOfUtf8(path), noSize);
  char buffer[65536];
  std::size_t got = 0;
  bool failed = false;
  int code = 0;
  try {
    // The size only saves reallocations: when it cannot be had, the loop still reads to the end.
    if (!noSize) text.reserve(static_cast<std::size_t>(size));
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      text.append(buffer, got);
    failed = std::ferror(file) != 0;
    // Kept now, because fclose may change errno before the message is made.
    code = errno;
  } catch (const std::exception& e) {
    std::fclose(file);
    error = "cannot read " + path + ": " + e.what();
    return false;
  }
  std::fclose(file);
  if (failed) {
    error = "cannot read " + path + ": " + std::strerror(code);
    return false;
  }
  try {
    // A script that throws leaves the caller's watched as it was.
    watched = ReadWatchScript(text);
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}

std::optional<WatchScript> DroppedScript(const SDL_DropEvent& drop) {
  // The name is copied before SDL's string is freed; a null one becomes an empty path.
  const std::string path = drop.file != nullptr ? drop.file : "";
  SDL_free(drop.file);
  WatchScript watched;
  std::string error;
  if (!LoadWatchFile(path, watched, error)) {
    Complain(error);
    return std::nullopt;
  }
  // Only a notice: a recording that ends early is still returned and played.
  if (watched.endsEarly) Complain(path + ": recording ends early");
  return watched;
}

}  // namespace plonk

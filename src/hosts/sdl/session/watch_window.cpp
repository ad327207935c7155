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

std::int64_t NanosOf(Steady::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

Steady::time_point InstantOfNanos(std::int64_t nanos) {
  return Steady::time_point(
      std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds(nanos)));
}

// The window's side of watching: the game's thread sleeps on a condition the controls wake,
// pictures go to the mailbox, tones to the schedule, and the sound's clock is kept on the
// watch's timeline until the player takes over.
class DesktopWatch final : public WatchSurroundings {
 public:
  DesktopWatch(RealClock& clock, AudioOutput& audio, ScreenMailbox& mailbox, ToneSchedule& tones,
               Host& live, Recorder* recorder, std::int32_t startHundredths)
      : clock_(clock),
        audio_(audio),
        mailbox_(mailbox),
        tones_(tones),
        live_(live),
        recorder_(recorder),
        startHundredths_(startHundredths) {}

  void SetWatched(const WatchScript* watched) { watched_ = watched; }

  std::int64_t NowNanos() override { return NanosOf(Steady::now()); }
  void SleepUntil(std::int64_t untilNanos) override {
    std::unique_lock lock(sleepMutex_);
    if (untilNanos == kForever) {
      woken_.wait(lock, [this] { return wake_; });
    } else {
      woken_.wait_until(lock, InstantOfNanos(untilNanos), [this] { return wake_; });
    }
    wake_ = false;
  }
  void WakeWatch() override {
    {
      std::lock_guard lock(sleepMutex_);
      wake_ = true;
    }
    woken_.notify_all();
  }
  void Show(const Screen& screen) override { mailbox_.Publish(screen.Image()); }
  void ToneQueued(const ToneRecord& tone) override { tones_.Add(tone); }
  void ToneCut(std::int64_t at) override { tones_.Cut(at); }
  // A cut at period 0 leaves no tone at all.
  void Restarted() override { tones_.Cut(0); }
  Host& TakeOver(std::int64_t at) override {
    {
      std::lock_guard lock(followMutex_);
      taken_ = true;
      clock_.Rebase(at, Steady::now());
    }
    audio_.SetSilent(false);
    if (recorder_ != nullptr && watched_ != nullptr) {
      // The recording starts as the watched one did, so that it replays to the same game.
      recorder_->Begin(startHundredths_);
      for (const WatchedAction& action : WatchedActionsUpTo(*watched_, at)) {
        const KeyAction::Kind kind = action.kind == WatchedAction::Kind::Press
                                         ? KeyAction::Kind::Press
                                         : KeyAction::Kind::Release;
        recorder_->Note(action.period, KeyAction{kind, action.key});
      }
      recording_.store(true);
    }
    return live_;
  }

  // Main thread: the sound follows the watch's timeline (it plays at 1x only).
  void Follow(const WatchView& view) {
    std::lock_guard lock(followMutex_);
    if (taken_) return;
    clock_.Rebase(view.anchorPeriod, InstantOfNanos(view.anchorNanos));
    audio_.SetSilent(!view.Audible());
  }
  bool Recording() const { return recording_.load(); }

 private:
  RealClock& clock_;
  AudioOutput& audio_;
  ScreenMailbox& mailbox_;
  ToneSchedule& tones_;
  Host& live_;
  Recorder* recorder_;
  std::int32_t startHundredths_;
  const WatchScript* watched_ = nullptr;
  std::mutex sleepMutex_;
  std::condition_variable woken_;
  bool wake_ = false;
  std::mutex followMutex_;
  bool taken_ = false;
  std::atomic<bool> recording_{false};
};

struct GameOutcome {
  std::atomic<bool> done{false};
  bool fatal = false;
  std::string message;
};

// One script watched in the window, until it is closed or another file is dropped on it.
class WatchSession {
 public:
  WatchSession(const ProgramOptions& options, Presenter& presenter, Recorder* recorder,
               Uint32 gameDone)
      : options_(options),
        watchOptions_(options),
        presenter_(presenter),
        recorder_(recorder),
        gameDone_(gameDone),
        framePublished_(gameDone != static_cast<Uint32>(-1) ? gameDone + 1 : 0) {
    // Watching goes on while the window is away; a game taken over pauses as any game does.
    watchOptions_.pauseAway = false;
  }

  // Returns the exit code; next is the file dropped on the window, to be watched next.
  int Run(WatchScript watched, const std::function<void(Platform&)>& game,
          std::optional<WatchScript>& next);
  // Whether a game taken over was recorded (the recording is closed then).
  bool Recorded() const { return recorded_; }

 private:
  bool recorded_ = false;
  const ProgramOptions& options_;
  ProgramOptions watchOptions_;
  Presenter& presenter_;
  Recorder* recorder_;
  Uint32 gameDone_;
  Uint32 framePublished_;
};

int WatchSession::Run(WatchScript watched, const std::function<void(Platform&)>& game,
                      std::optional<WatchScript>& next) {
  Keyboard keyboard;
  Wake wake;  // a taken-over game's waits, on the clock and on the keys
  KeyInbox inbox(wake);
  ToneSchedule tones;
  ScreenMailbox mailbox;
  RealClock clock(wake);
  AudioOutput audio(clock, tones);
  OpenAudioOrSilence(audio, options_.settings.device);
  RealtimeHost realtimeHost(keyboard, inbox, clock, mailbox, tones);
  std::optional<RecordingHost> recordingHost;
  if (recorder_ != nullptr) {
    recordingHost.emplace(realtimeHost, *recorder_);
    Recorder* recorder = recorder_;
    inbox.SetObserver(
        [recorder](std::int64_t at, const KeyAction& action) { recorder->Note(at, action); });
  }
  Host& live = recordingHost ? static_cast<Host&>(*recordingHost) : realtimeHost;
  WindowEvents events(watchOptions_, presenter_.Window(), presenter_, inbox, clock, mailbox);
  events.OpenGamepads();
  events.SetAudio(&audio);
  const std::int32_t startHundredths = watched.startHundredths;
  DesktopWatch surroundings(clock, audio, mailbox, tones, live, recorder_, startHundredths);
  Watch watch(std::move(watched), surroundings);
  surroundings.SetWatched(&watch.Watched());
  const bool endsEarly = watch.EndsEarly();

  PublishedWake published(framePublished_);
  published.Arm(mailbox);

  GameOutcome outcome;
  std::thread gameThread([&] {
    RealClock::PrepareWaitingThread();
    try {
      watch.Run(keyboard, game);
    } catch (const ProgramEnded&) {
    } catch (const std::exception& e) {
      outcome.fatal = true;
      outcome.message = e.what();
    } catch (...) {
      outcome.fatal = true;
      outcome.message = "the game stopped on an unknown error";
    }
    tones.Mute();
    outcome.done.store(true);
    if (gameDone_ != static_cast<Uint32>(-1)) {
      SDL_Event event{};
      event.type = gameDone_;
      SDL_PushEvent(&event);
    }
  });

  bool recording = false;

  KeyMapper mapper;  // the watching keys'; once taken over, the window's events map the keys
  bool closing = false;
  bool takenOver = false;
  std::uint64_t anchors = ~std::uint64_t{0};
  std::string title;
  WindowPicture picture(presenter_);

  const auto control = [&](const KeyActions& actions) {
    for (const KeyAction& action : actions.View()) {
      if (action.kind == KeyAction::Kind::Fullscreen) {
        presenter_.ToggleFullscreen();
        picture.Redraw();
      } else if (action.kind == KeyAction::Kind::Press) {
        if (!watch.Control(WatchControlOf(action.key))) closing = true;
      }
    }
  };
  const auto handle = [&](const SDL_Event& event) {
    if (published.Take(event) || picture.TakeReset(event)) return;
    if (event.type == SDL_DROPFILE) {
      // Another recording plays in this one's place, unless it cannot be read.
      next = DroppedScript(event.drop);
      closing = next.has_value();
      return;
    }
    audio.Handle(event);
    if (takenOver) {
      if (events.Handle(event)) picture.Redraw();
      return;
    }
    switch (event.type) {
      case SDL_KEYDOWN:
        if (events.ForTheWindow(event.key)) {
          events.Handle(event);  // a screenshot of the picture shown, the volume
          return;
        }
        control(mapper.KeyDown(event.key.keysym.scancode, event.key.keysym.sym,
                               event.key.keysym.mod, event.key.repeat != 0));
        return;
      case SDL_KEYUP:
        control(
            mapper.KeyUp(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod));
        return;
      case SDL_TEXTINPUT:
        control(mapper.Text(event.text.text));
        return;
      case SDL_QUIT:
      case SDL_WINDOWEVENT:
        if (events.Handle(event)) picture.Redraw();
        return;
      default:
        return;  // the pads play only once the game is taken over
    }
  };

  // A signal ends the watching as a closed window does.
  while (!closing && !events.Closing() && !outcome.done.load() && CaughtEndSignal() == 0) {
    TakeEvents(picture.Wait(takenOver ? 100 : 20, events), handle);
    if (!takenOver) control(mapper.Flush());
    IdleEvents(events, audio);
    if (closing || events.Closing() || outcome.done.load() || CaughtEndSignal() != 0) break;

    const WatchView view = watch.View();
    if (!view.takenOver) {
      const std::uint64_t now = watch.AnchorGeneration();
      if (now != anchors) {
        anchors = now;
        surroundings.Follow(view);
      }
      const std::string line = PositionLine(view, endsEarly);
      if (line != title) {
        title = line;
        SDL_SetWindowTitle(presenter_.Window(), title.c_str());
      }
      const double fraction =
          view.last > 0 ? static_cast<double>(view.period) / static_cast<double>(view.last) : 1.0;
      if (presenter_.SetBar(fraction)) picture.Redraw();
    } else if (!takenOver) {
      takenOver = true;
      SDL_SetWindowTitle(presenter_.Window(), Presenter::kTitle);
      if (presenter_.SetBar(-1)) picture.Redraw();
      watchOptions_.pauseAway = options_.pauseAway;
    }
    if (!recording && surroundings.Recording()) {
      recording = true;
      recorded_ = true;
    }
    ReportRecordingProblem(recording ? recorder_ : nullptr, events);

    picture.Take(mailbox);
    picture.Present([] {});
  }

  tones.Mute();
  audio.Close();
  watch.Quit();
  wake.Quit();
  gameThread.join();
  std::string error;
  if (recording && !recorder_->Close(error)) Complain(error);
  presenter_.SetBar(-1);
  if (outcome.fatal) {
    Complain(outcome.message);
    return 1;
  }
  return 0;
}

}  // namespace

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
    if (!noSize) text.reserve(static_cast<std::size_t>(size));
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      text.append(buffer, got);
    failed = std::ferror(file) != 0;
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
    watched = ReadWatchScript(text);
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}

std::optional<WatchScript> DroppedScript(const SDL_DropEvent& drop) {
  const std::string path = drop.file != nullptr ? drop.file : "";
  SDL_free(drop.file);
  WatchScript watched;
  std::string error;
  if (!LoadWatchFile(path, watched, error)) {
    Complain(error);
    return std::nullopt;
  }
  if (watched.endsEarly) Complain(path + ": recording ends early");
  return watched;
}

int RunWatchWindow(const ProgramOptions& options, Presenter& presenter, Recorder* recorder,
                   WatchScript watched, const std::function<void(Platform&)>& game) {
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_StartTextInput();
  const Uint32 gameDone = SDL_RegisterEvents(2);  // the game ended; a picture was published
  for (;;) {
    std::optional<WatchScript> next;
    WatchSession session(options, presenter, recorder, gameDone);
    const int code = session.Run(std::move(watched), game, next);
    if (!next) return code;
    watched = std::move(*next);
    // A recording belongs to the first game taken over.
    if (session.Recorded()) recorder = nullptr;
  }
}

}  // namespace plonk

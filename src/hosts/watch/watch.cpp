#include "hosts/watch/watch.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "hosts/virtual/script_input.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"

namespace plonk {

namespace {

// Unwinds the running game to Run's loop: a seek went back, the game starts again.
struct Restart {};
// Leaves the virtual clock at period at: the game goes live from there.
struct TakingOver {
  std::int64_t at;
};

// The watched script's key lines, unpacked one at a time for the virtual host.
class KeySource final : public InputSource {
 public:
  explicit KeySource(const PackedKeys& keys) : keys_(keys) { Load(); }
  const InputEvent* Peek() override { return pending_ ? &*pending_ : nullptr; }
  void Pop() override {
    keys_.Pop();
    Load();
  }

 private:
  void Load() {
    const ScriptEvent* line = keys_.Peek();
    pending_ = line != nullptr ? InputOf(*line) : std::nullopt;
  }

  PackedKeys::Reader keys_;
  std::optional<InputEvent> pending_;
};

}  // namespace

// Everything the controls and the game's thread share, under one lock.
struct Watch::State {
  explicit State(std::int64_t last) : timeline(last) {}

  std::mutex mutex;
  WatchTimeline timeline;
  std::int64_t reached = 0;    // the period the running game has finished with
  std::uint64_t restarts = 0;  // changes when the running game must start again
  std::uint64_t anchors = 0;   // changes when the sound must follow the timeline afresh
  bool seeking = false;        // running at full speed to seekTarget
  std::int64_t seekTarget = 0;
  bool takeOverAsked = false;
  bool takenOver = false;
  bool atEnd = false;        // holding the last period's picture
  bool ended = false;        // the watched game ended (EndProgram) before the recording did
  std::int64_t endedAt = 0;  // the period at which it ended
  bool quitting = false;
};

// The virtual host of one run of the watched game, paced by the timeline: before the clock
// moves on to a period it waits until the target has reached it.
class Watch::PacedHost : public VirtualHost {
 public:
  PacedHost(Watch& watch, Keyboard& keyboard, std::uint64_t run)
      : VirtualHost(keyboard, watch.watched_.startHundredths),
        watch_(watch),
        run_(run),
        keys_(watch.watched_.keys) {
    UseInputs(keys_);
    AddCheckpoint(watch.watched_.last);
    SetCheckpointCallback([this](std::int64_t period) {
      if (period >= watch_.watched_.last) HoldAtEnd();
    });
  }

  void Show(const Screen& screen) override {
    if (live_ != nullptr) {
      live_->Show(screen);
      return;
    }
    screen_ = &screen;
    shown_ = false;
  }
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override {
    if (live_ != nullptr) return live_->Wait(now, end, wakeOnKeyDown);
    try {
      return VirtualHost::Wait(now, end, wakeOnKeyDown);
    } catch (const TakingOver& takeOver) {
      live_ = &watch_.surroundings_.TakeOver(takeOver.at);
      live_->Show(*screen_);  // the live game's first wait shows the picture it stands at
      return live_->Wait(takeOver.at, end, wakeOnKeyDown);
    }
  }
  void ToneQueued(const ToneRecord& tone) override {
    if (live_ != nullptr) {
      live_->ToneQueued(tone);
    } else {
      watch_.surroundings_.ToneQueued(tone);
    }
  }
  void ToneCut(std::int64_t at) override {
    if (live_ != nullptr) {
      live_->ToneCut(at);
    } else {
      watch_.surroundings_.ToneCut(at);
    }
  }
  void Ending(std::int64_t at) override {
    if (live_ != nullptr) {
      live_->Ending(at);
      return;
    }
    // The game draws nothing between its last wait and EndProgram, so the screen now is the
    // picture of the period before its end (the one a shot there shows). It outlives the
    // game's Platform, which the end unwinds.
    endedAt_ = at;
    endPicture_ =
        screen_ != nullptr ? std::make_unique<Screen>(*screen_) : std::make_unique<Screen>();
  }
  bool Live() const { return live_ != nullptr; }
  // Where the game ended and its last picture (none before Ending).
  std::int64_t EndedAt() const { return endPicture_ != nullptr ? endedAt_ : Period(); }
  const Screen* EndPicture() const { return endPicture_.get(); }

 protected:
  void Reaching(std::int64_t next) override {
    State& state = *watch_.state_;
    WatchSurroundings& surroundings = watch_.surroundings_;
    std::unique_lock lock(state.mutex);
    for (;;) {
      Check(state);
      state.reached = Period();
      if (state.seeking && next <= state.seekTarget) return;  // on at full speed
      const std::int64_t now = surroundings.NowNanos();
      if (state.seeking) Arrived(state, now);
      if (state.takeOverAsked) {
        const std::int64_t at = std::clamp(state.timeline.At(now), Period(), next - 1);
        state.takenOver = true;
        state.anchors++;
        throw TakingOver{at};
      }
      if (state.timeline.At(now) >= next) return;
      if (!shown_) {
        // The picture is about to be seen: the waits passed at full speed never showed theirs.
        shown_ = true;
        lock.unlock();
        surroundings.Show(*screen_);
        lock.lock();
        continue;
      }
      const std::int64_t until = state.timeline.InstantOf(next);
      lock.unlock();
      surroundings.SleepUntil(until);
      lock.lock();
    }
  }

 private:
  // Leaves the run when it is over or must start again.
  void Check(const State& state) const {
    if (state.quitting) throw HostQuit{};
    if (state.restarts != run_) throw Restart{};
  }

  // A seek has reached its target: real time goes on from there.
  static void Arrived(State& state, std::int64_t now) {
    state.seeking = false;
    state.timeline.Anchor(now, state.seekTarget);
    state.anchors++;
  }

  // The last period: its picture stays until a seek, a take-over or the end.
  void HoldAtEnd() {
    State& state = *watch_.state_;
    WatchSurroundings& surroundings = watch_.surroundings_;
    std::unique_lock lock(state.mutex);
    state.reached = Period();
    bool shown = false;
    for (;;) {
      Check(state);
      const std::int64_t now = surroundings.NowNanos();
      if (state.seeking) Arrived(state, now);  // to the end itself: the picture is here
      if (!state.atEnd) {
        state.atEnd = true;
        state.anchors++;
      }
      if (state.takeOverAsked) {
        state.atEnd = false;
        state.takenOver = true;
        state.anchors++;
        throw TakingOver{Period()};
      }
      if (!shown) {
        shown = true;
        lock.unlock();
        surroundings.Show(*screen_);
        lock.lock();
        continue;
      }
      lock.unlock();
      surroundings.SleepUntil(kForever);
      lock.lock();
    }
  }

  Watch& watch_;
  std::uint64_t run_;
  KeySource keys_;  // the script's keys, read in place
  const Screen* screen_ = nullptr;
  bool shown_ = false;
  Host* live_ = nullptr;
  std::int64_t endedAt_ = 0;
  std::unique_ptr<Screen> endPicture_;
};

Watch::Watch(WatchScript watched, WatchSurroundings& surroundings)
    : watched_(std::move(watched)),
      surroundings_(surroundings),
      state_(std::make_unique<State>(watched_.last)) {
  state_->timeline.Anchor(surroundings_.NowNanos(), 0);
}

Watch::~Watch() = default;

void Watch::Run(Keyboard& keyboard, const std::function<void(Platform&)>& entry) {
  State& state = *state_;
  for (;;) {
    std::uint64_t run;
    {
      std::lock_guard lock(state.mutex);
      if (state.quitting) return;
      run = state.restarts;
      state.reached = 0;
      state.ended = false;
      state.atEnd = false;
    }
    keyboard = Keyboard{};
    PacedHost host(*this, keyboard, run);
    try {
      Platform platform(host, keyboard);
      entry(platform);
      if (host.Live()) return;
      host.Ending(platform.Now());  // an entry that returns ends there as EndProgram would
    } catch (const Restart&) {
      surroundings_.Restarted();
      continue;
    } catch (const ProgramEnded&) {
      if (host.Live()) return;
    } catch (const HostQuit&) {
      return;
    }
    // The watched game ended (the last line of a finished game's recording, or before the
    // script's end): its last picture stays, at the period it ended, until a seek back.
    std::unique_lock lock(state.mutex);
    if (state.quitting) return;
    if (const Screen* picture = host.EndPicture()) {
      lock.unlock();
      surroundings_.Show(*picture);
      lock.lock();
    }
    if (state.quitting) return;
    state.ended = true;
    state.endedAt = host.EndedAt();
    state.seeking = false;
    state.anchors++;
    while (!state.quitting && state.restarts == run) {
      lock.unlock();
      surroundings_.SleepUntil(kForever);
      lock.lock();
    }
    if (state.quitting) return;
    lock.unlock();
    surroundings_.Restarted();
  }
}

void Watch::Seek(std::int64_t target) {
  State& state = *state_;
  target = std::clamp<std::int64_t>(target, 0, watched_.last);
  // Past a finished game's end there is nothing more to see: its last picture stays.
  if (state.ended && target >= state.endedAt) return;
  // Forwards the running game just goes on at full speed; backwards it starts again.
  if (state.ended || target < state.reached) state.restarts++;
  state.atEnd = false;
  state.seeking = true;
  state.seekTarget = target;
  state.anchors++;  // silent until it is there
}

bool Watch::Control(WatchControl control) {
  State& state = *state_;
  {
    std::lock_guard lock(state.mutex);
    if (state.takenOver) return control != WatchControl::Quit;
    const std::int64_t now = surroundings_.NowNanos();
    const std::int64_t shown = state.ended     ? state.endedAt
                               : state.seeking ? state.seekTarget
                                               : state.timeline.At(now);
    switch (control) {
      case WatchControl::None:
        return true;
      case WatchControl::Quit:
        return false;
      case WatchControl::PauseOrGo:
        if (state.atEnd || state.ended) {
          // Going on from the end plays the recording again from its start.
          state.timeline.SetPaused(now, false);
          Seek(0);
        } else {
          state.timeline.SetPaused(now, !state.timeline.Paused());
        }
        state.anchors++;
        break;
      case WatchControl::FrameOn:
        if (!state.timeline.Paused() || state.seeking || state.atEnd || state.ended) return true;
        Seek(SeekTarget(control, shown, watched_.last));
        break;
      case WatchControl::Back5:
      case WatchControl::On5:
      case WatchControl::Back60:
      case WatchControl::On60:
      case WatchControl::Start:
      case WatchControl::End:
        Seek(SeekTarget(control, shown, watched_.last));
        break;
      case WatchControl::Slower:
        state.timeline.SetSpeed(now, SlowerSpeed(state.timeline.Speed()));
        state.anchors++;
        break;
      case WatchControl::Faster:
        state.timeline.SetSpeed(now, FasterSpeed(state.timeline.Speed()));
        state.anchors++;
        break;
      case WatchControl::TakeOver:
        if (state.ended) return true;
        state.takeOverAsked = true;
        break;
    }
  }
  surroundings_.WakeWatch();
  return true;
}

void Watch::SeekTo(std::int64_t period) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->takenOver) return;
    Seek(period);
  }
  surroundings_.WakeWatch();
}

void Watch::Quit() {
  {
    std::lock_guard lock(state_->mutex);
    state_->quitting = true;
  }
  surroundings_.WakeWatch();
}

WatchView Watch::View() {
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  const std::int64_t now = surroundings_.NowNanos();
  WatchView view;
  view.last = watched_.last;
  view.speed = state.timeline.Speed();
  view.paused = state.timeline.Paused();
  view.atEnd = state.atEnd;
  view.ended = state.ended;
  view.seeking = state.seeking;
  view.takenOver = state.takenOver;
  if (state.ended) {
    view.period = state.endedAt;
  } else if (state.atEnd) {
    view.period = watched_.last;
  } else if (state.seeking) {
    view.period = state.seekTarget;
  } else {
    view.period = state.timeline.At(now);
  }
  view.anchorPeriod = state.timeline.AnchorPeriod();
  view.anchorNanos = state.timeline.AnchorNanos();
  return view;
}

std::uint64_t Watch::AnchorGeneration() {
  std::lock_guard lock(state_->mutex);
  return state_->anchors;
}

}  // namespace plonk

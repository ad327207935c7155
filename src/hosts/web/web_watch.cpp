#include "hosts/web/web_watch.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/realtime/key_actions.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/watch/watch.hpp"
#include "hosts/web/dom_keys.hpp"
#include "hosts/web/web_clock.hpp"
#include "hosts/web/web_host.hpp"
#include "hosts/web/web_program.hpp"
#include "platform/keyboard.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"
#include "platform/timing.hpp"

extern "C" {
// web_library.js: suspends the game until the instant, or (byKey) until Module.plonkKeyWake.
void plonk_sleep_until(double deadlineMs, int byKey);
// web_program.cpp: the live game's picture.
int plonk_web_frame();
// web_library.js: the page draws at its next animation frame.
void plonk_page_picture();
}

namespace plonk {

namespace {

// The page's side (web/watch.js).
EM_JS(int, plonk_watch_pending, (),
      { return Module.plonkWatchPending && Module.plonkWatchPending() ? 1 : 0; });
EM_JS(void, plonk_watch_failed, (const char* message), {
  if (Module.plonkWatchFailed) Module.plonkWatchFailed(UTF8ToString(message));
});
EM_JS(void, plonk_watch_started, (), {
  if (Module.plonkWatchStarted) Module.plonkWatchStarted();
});
EM_JS(void, plonk_watch_live, (), {
  if (Module.plonkWatchLive) Module.plonkWatchLive();
});
EM_JS(void, plonk_watch_over, (), {
  if (Module.plonkWatchOver) Module.plonkWatchOver();
});

// The watch in the page: the game on the page's only thread, suspended at each sleep; a control
// wakes it through the page (Module.plonkKeyWake) once the call that asked for it has returned.
class PageSurroundings final : public WatchSurroundings {
 public:
  std::int64_t NowNanos() override { return WebClock::NowNanos(); }

  void SleepUntil(std::int64_t until) override {
    if (!woken_) {
      // No limit, or a long one: wake now and then anyway (returning early is harmless).
      const std::int64_t latest = NowNanos() + 1'000'000'000;
      plonk_sleep_until(static_cast<double>(std::min(until, latest)) / 1e6, 1);
    }
    woken_ = false;
  }
  void WakeWatch() override { woken_ = true; }

  void Show(const Screen& screen) override {
    pixels_ = screen.Image();
    changed_ = true;
    plonk_page_picture();
  }

  // The run's latest tones are kept so that the sound can start again inside one (after a
  // seek, a pause, a change of speed); the page hears them only while the watch is audible.
  void ToneQueued(const ToneRecord& tone) override {
    if (recent_.size() == ToneSchedule::kCapacity) recent_.erase(recent_.begin());
    recent_.push_back(tone);
    if (audible_) TheLiveGame().tones.Add(tone);
  }
  void ToneCut(std::int64_t at) override {
    std::erase_if(recent_, [at](ToneRecord& tone) { return !CutTone(tone, at); });
    TheLiveGame().tones.Cut(at);
  }
  void Restarted() override {
    recent_.clear();
    Silence();
  }

  Host& TakeOver(std::int64_t at) override {
    const WebLive live = TheLiveGame();
    std::vector<std::pair<std::int64_t, KeyAction>> actions;
    for (const WatchedAction& action : WatchedActionsUpTo(*watched_, at)) {
      const auto kind = action.kind == WatchedAction::Kind::Press ? KeyAction::Kind::Press
                                                                  : KeyAction::Kind::Release;
      actions.emplace_back(action.period, KeyAction{kind, action.key});
    }
    live.host.GoLiveAt(at, watched_->startHundredths, actions);
    takenOver_ = true;
    plonk_watch_live();
    return live.host;
  }

  // The sound follows the watch's timeline while it plays at 1x, and is silent otherwise.
  void Follow(const WatchView& view, std::uint64_t generation) {
    if (takenOver_) return;  // the live host's own
    const bool audible = view.Audible();
    if (audible == audible_ && generation == generation_) return;
    generation_ = generation;
    audible_ = audible;
    Silence();
    if (!audible) return;
    const WebLive live = TheLiveGame();
    live.clock.Anchor(view.anchorNanos, view.anchorPeriod);
    for (const ToneRecord& tone : recent_)
      live.tones.Add(tone);
  }

  void SetWatched(const WatchScript* watched) { watched_ = watched; }
  bool TakenOver() const { return takenOver_; }
  // The picture shown, when it changed since the last call.
  const Screen::Pixels* Changed() {
    if (!changed_) return nullptr;
    changed_ = false;
    return &pixels_;
  }

 private:
  static void Silence() { TheLiveGame().tones.Cut(std::numeric_limits<std::int64_t>::min()); }

  const WatchScript* watched_ = nullptr;
  bool woken_ = false;
  bool takenOver_ = false;
  bool changed_ = false;
  bool audible_ = false;
  std::uint64_t generation_ = 0;
  Screen::Pixels pixels_{};
  std::vector<ToneRecord> recent_;
};

// Everything the page's calls reach.
struct WatchPage {
  std::string text;  // the recording the page gave, or a file to check
  bool given = false;
  std::string message;  // the latest check's
  PageSurroundings surroundings;
  std::unique_ptr<Watch> watch;
  DomKeyMapper keys;
  std::array<double, 9> view{};
  std::string position;
};

WatchPage& TheWatchPage() {
  static WatchPage page;
  return page;
}

// The text as a script to watch, or the message that says what is wrong with it.
std::optional<WatchScript> Read(const std::string& text, std::string& message) {
  try {
    return ReadWatchScript(text);
  } catch (const std::exception& error) {
    message = error.what();
    return std::nullopt;
  }
}

bool Watching() {
  WatchPage& page = TheWatchPage();
  return page.watch != nullptr && !page.surroundings.TakenOver();
}

// After a control, before the game wakes to carry it out: a seek runs at full speed at once, and
// the tones it passes must not reach the sound.
void FollowNow() {
  WatchPage& page = TheWatchPage();
  if (Watching()) page.surroundings.Follow(page.watch->View(), page.watch->AnchorGeneration());
}

}  // namespace

void RunWebPage(const std::function<void(Platform&)>& game) {
  WatchPage& page = TheWatchPage();
  // A link's recording is unpacked by the page as the game starts.
  while (plonk_watch_pending())
    plonk_sleep_until(static_cast<double>(WebClock::NowNanos()) / 1e6 + 20, 0);
  if (page.given) {
    std::string message;
    std::optional<WatchScript> watched = Read(page.text, message);
    page.text = std::string();
    if (!watched) {
      plonk_watch_failed(message.c_str());
    } else {
      page.watch = std::make_unique<Watch>(std::move(*watched), page.surroundings);
      page.surroundings.SetWatched(&page.watch->Watched());
      plonk_watch_started();
      page.watch->Run(TheLiveGame().keyboard, game);
      // Escape: the page goes on with a game of its own, from an empty key queue and silence.
      page.watch.reset();
      TheLiveGame().keyboard = Keyboard{};
      TheLiveGame().tones.Cut(std::numeric_limits<std::int64_t>::min());
      plonk_watch_over();
    }
  }
  RunWebProgram(game);
}

}  // namespace plonk

using plonk::TheWatchPage;

extern "C" {

// Where the page writes a recording (size bytes) before plonk_web_watch_give or _check.
EMSCRIPTEN_KEEPALIVE char* plonk_web_watch_buffer(int size) {
  plonk::WatchPage& page = TheWatchPage();
  page.text.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
  return page.text.data();
}

// The recording in the buffer is the one to play, once the game starts.
EMSCRIPTEN_KEEPALIVE void plonk_web_watch_give() {
  TheWatchPage().given = true;
}

// What is wrong with the recording in the buffer, or null when it plays.
EMSCRIPTEN_KEEPALIVE const char* plonk_web_watch_check() {
  plonk::WatchPage& page = TheWatchPage();
  page.message.clear();
  const bool plays = plonk::Read(page.text, page.message).has_value();
  page.text = std::string();
  return plays ? nullptr : page.message.c_str();
}

// A key event while watching (its code and key in plonk_web_key_text's buffer; kind and flags
// as for plonk_web_key): -1 when nothing is watched (the game takes it), else as plonk_web_key's
// (1 the page calls preventDefault, | 2 it toggles fullscreen). The page then calls
// Module.plonkKeyWake.
EMSCRIPTEN_KEEPALIVE int plonk_web_watch_key(int kind, int flags) {
  plonk::WatchPage& page = TheWatchPage();
  if (!plonk::Watching()) return -1;
  const auto [event, result] = plonk::TakePageKey(page.keys, kind, flags);
  // With Ctrl held a key is the browser's.
  if (event.ctrl) return 0;
  bool taken = false;
  bool fullscreen = false;
  for (const plonk::KeyAction& action : result.actions.View()) {
    fullscreen = fullscreen != (action.kind == plonk::KeyAction::Kind::Fullscreen);
    if (action.kind != plonk::KeyAction::Kind::Press) continue;
    const plonk::WatchControl control = plonk::WatchControlOf(action.key);
    if (control == plonk::WatchControl::None) continue;
    taken = true;
    if (!page.watch->Control(control)) page.watch->Quit();
  }
  plonk::FollowNow();
  return (taken || result.taken ? 1 : 0) | (fullscreen ? 2 : 0);
}

// The seek bar: to a period.
EMSCRIPTEN_KEEPALIVE void plonk_web_watch_seek(double period) {
  if (!plonk::Watching()) return;
  TheWatchPage().watch->SeekTo(std::llround(period));
  plonk::FollowNow();
}

// The picture on the page's canvases, as plonk_web_frame puts it there (the count of rectangles
// changed): the watched game's, or the live game's once it is taken over (or when nothing is
// watched).
EMSCRIPTEN_KEEPALIVE int plonk_web_watch_frame() {
  plonk::WatchPage& page = TheWatchPage();
  if (page.watch == nullptr || page.surroundings.TakenOver()) return plonk_web_frame();
  const plonk::Screen::Pixels* image = page.surroundings.Changed();
  return image == nullptr ? 0 : plonk::ShowOnPage(*image);
}

// Where the watch stands, once an animation frame (and the sound follows it): watching (0 or 1),
// the period shown, the last period, paused, at the end, the game ended, seeking, the speed's
// step, taken over. Its position line is plonk_web_watch_position's.
EMSCRIPTEN_KEEPALIVE const double* plonk_web_watch_view() {
  plonk::WatchPage& page = TheWatchPage();
  page.view.fill(0);
  page.position.clear();
  if (page.watch == nullptr) return page.view.data();
  const plonk::WatchView view = page.watch->View();
  page.surroundings.Follow(view, page.watch->AnchorGeneration());
  page.position = plonk::PositionLine(view, page.watch->EndsEarly());
  page.view = {plonk::Watching() ? 1.0 : 0.0,  static_cast<double>(view.period),
               static_cast<double>(view.last), view.paused ? 1.0 : 0.0,
               view.atEnd ? 1.0 : 0.0,         view.ended ? 1.0 : 0.0,
               view.seeking ? 1.0 : 0.0,       static_cast<double>(view.speed),
               view.takenOver ? 1.0 : 0.0};
  return page.view.data();
}

EMSCRIPTEN_KEEPALIVE const char* plonk_web_watch_position() {
  return TheWatchPage().position.c_str();
}

}  // extern "C"

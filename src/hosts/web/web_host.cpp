#include "hosts/web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "hosts/realtime/period_time.hpp"
#include "platform/screen.hpp"

// The page's side (web_library.js): a timer that resumes the suspended game (or resumes it at
// once), the notices of a new picture and of the game's end.
extern "C" {
void plonk_sleep_until(double deadlineMs, int byKey);
void plonk_page_ended();
void plonk_wake_now();
void plonk_page_picture();
}

namespace plonk {

void Lateness::Add(std::int64_t nanos) {
  const std::int64_t late = std::max<std::int64_t>(nanos, 0);
  const auto bin = static_cast<std::size_t>(std::min<std::int64_t>(late / kStepNanos, kBins - 1));
  ++bins_[bin];
  ++count_;
  max_ = std::max(max_, late);
}

std::int64_t Lateness::Quantile(double q) const {
  const auto wanted = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(count_)));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kBins; ++i) {
    seen += bins_[i];
    if (seen >= wanted && seen > 0) return static_cast<std::int64_t>(i + 1) * kStepNanos;
  }
  return 0;
}

WebHost::WebHost(Keyboard& keyboard, WebClock& clock, ToneSchedule& tones)
    : keyboard_(keyboard), clock_(clock), tones_(tones) {
  inbox_.SetObserver(
      [this](std::int64_t at, const KeyAction& action) { recording_.Note(at, action); });
}

void WebHost::Start() {
  clock_.Restart();
  recording_.Begin(StartHundredths(), "recorded in the browser");
}

void WebHost::GoLiveAt(std::int64_t at, std::int32_t startHundredths,
                       std::span<const std::pair<std::int64_t, KeyAction>> watched) {
  Keyboard dropped;
  inbox_.Drain(dropped, at);
  recording_ = RecordingScript{};
  recording_.Begin(startHundredths, "recorded in the browser");
  for (const auto& [period, action] : watched)
    recording_.Note(period, action);
  reached_ = at;
  clock_.Anchor(WebClock::NowNanos(), at);
}

void WebHost::SleepUntil(std::int64_t t, bool byKey) {
  plonk_sleep_until(static_cast<double>(t) / 1e6, byKey ? 1 : 0);
}

void WebHost::Post(std::span<const KeyAction> actions) {
  inbox_.Post(actions);
  if (std::any_of(actions.begin(), actions.end(), IsKeyDown)) keyDownPosted_ = undrained_ = true;
}

std::int64_t WebHost::Finish(std::int64_t at, bool timed) {
  if (timed) {
    lastLateness_ = WebClock::NowNanos() - clock_.InstantOf(at);
    lastPeriod_ = at;
    lateness_.Add(lastLateness_);
  }
  keyDownPosted_ = false;
  inbox_.Drain(keyboard_, at);
  undrained_ = false;
  return at;
}

void WebHost::Show(const Screen& screen) {
  screen_ = &screen;
  if (screen.Image() != last_) {
    last_ = screen.Image();
    changed_ = WebClock::NowNanos();
    plonk_page_picture();
  }
}

std::int64_t WebHost::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) {
  reached_ = now;
  clock_.CatchUp(now);
  // Key-downs posted before this wait began came before the game's call: they do not end it.
  keyDownPosted_ = false;
  for (;;) {
    if (wakeOnKeyDown && keyDownPosted_) {
      // The key counts at the first period after now that is at or after its arrival.
      const std::int64_t at = KeyDownPeriod(now, clock_.PeriodAtOrAfter(WebClock::NowNanos()), end);
      while (clock_.Suspended() || WebClock::NowNanos() < clock_.InstantOf(at))
        SleepUntil(clock_.Suspended() ? WebClock::NowNanos() + kAwayNanos : clock_.InstantOf(at),
                   false);
      return Finish(at, false);
    }
    if (clock_.Suspended()) {
      // The player is away: nothing ends until Resume wakes this sleep.
      SleepUntil(WebClock::NowNanos() + kAwayNanos, false);
      continue;
    }
    const std::int64_t t = WebClock::NowNanos();
    if (end != kForever && t >= clock_.InstantOf(end)) break;
    // With no limit and no key to end it the wait never ends; wake now and then anyway.
    const std::int64_t deadline = end == kForever ? t + 1'000'000'000 : clock_.InstantOf(end);
    SleepUntil(deadline, wakeOnKeyDown);
  }
  return Finish(end, true);
}

void WebHost::SetAway(bool away) {
  if (ended_ || away == clock_.Suspended()) return;
  if (away) {
    clock_.Suspend();
  } else {
    clock_.Resume();
    // The sleep in progress was set for the old instant, or for the player's return.
    plonk_wake_now();
  }
}

void WebHost::Ending(std::int64_t at) {
  recording_.Ended(at);
  tones_.Cut(at);
  tones_.Mute();
  ended_ = true;
  plonk_page_ended();
  // The page's only thread is the game's: it stays suspended for good, and the page lives on.
  for (;;)
    SleepUntil(WebClock::NowNanos() + 3'600'000'000'000, false);
}

}  // namespace plonk

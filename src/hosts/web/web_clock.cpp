/*
 * Keeps the period timeline as one stored instant, that of period 0: conversions add or subtract
 * it, and restarting, anchoring, resuming and catching up just move it. While suspended, turning
 * an instant into a period stops at the frozen moment, but InstantOf takes no account of it.
 */
#include "hosts/web/web_clock.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "hosts/realtime/period_time.hpp"
#include "script/script.hpp"

namespace plonk {

namespace {

// The local time of day, as the page's clock shows it.
EM_JS(int, plonk_local_hundredths, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
         Math.floor(d.getMilliseconds() / 10);
});

}  // namespace

std::int64_t WebClock::NowNanos() {
  return std::llround(emscripten_get_now() * 1e6);
}

void WebClock::Restart() {
  startNanos_ = NowNanos();
  startHundredths_ = plonk_local_hundredths();
}

void WebClock::Anchor(std::int64_t t, std::int64_t period) {
  // As the real clock's Rebase: no period past a script's last, so the instant stays in range.
  startNanos_ = t - PeriodToNanos(std::clamp<std::int64_t>(period, 0, kLastScriptPeriod));
}

std::int64_t WebClock::InstantOf(std::int64_t n) const {
  return startNanos_ + PeriodToNanos(n);
}

std::int64_t WebClock::EffectiveNanos(std::int64_t t) const {
  // Instants before the suspension still convert as they are.
  return suspended_ ? std::min(t, suspendedNanos_) : t;
}

std::int64_t WebClock::PeriodAtOrAfter(std::int64_t t) const {
  return FirstPeriodAtOrAfter(EffectiveNanos(t) - startNanos_);
}

double WebClock::PeriodsAt(std::int64_t t) const {
  const std::int64_t since = EffectiveNanos(t) - startNanos_;
  // Before period 0 the distance is converted as a positive number, then negated.
  return since >= 0 ? NanosToPeriods(since) : -NanosToPeriods(-since);
}

void WebClock::Suspend() {
  // A repeated call must keep the first moment, or Resume would shift by too little.
  if (suspended_) return;
  suspended_ = true;
  suspendedNanos_ = NowNanos();
}

void WebClock::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  // With period 0 at 1 s and an absence from 5 s to 8 s, period 0 moves to 4 s: 4 s have still
  // elapsed.
  startNanos_ += std::max<std::int64_t>(NowNanos() - suspendedNanos_, 0);
}

void WebClock::CatchUp(std::int64_t now) {
  startNanos_ += CatchUpNanos(NowNanos() - InstantOf(now));
}

}  // namespace plonk

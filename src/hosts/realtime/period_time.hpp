#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/timing.hpp"

namespace plonk {

// Exact conversions between tone periods and nanoseconds. One period is 2048/1193182 s, so
// 1193182 periods are exactly 2048 s; splitting a count at that boundary keeps every product
// inside 64 bits for runs of many years, and nothing is accumulated.
inline constexpr std::int64_t kPeriodsPerCycle = kPitRate;
inline constexpr std::int64_t kNanosPerCycle = std::int64_t{kPeriodPitTicks} * 1'000'000'000;

// The instant of period n, in nanoseconds after period 0 (rounded down). n >= 0.
constexpr std::int64_t PeriodToNanos(std::int64_t n) {
  const std::int64_t cycles = n / kPeriodsPerCycle;
  const std::int64_t rest = n % kPeriodsPerCycle;
  return cycles * kNanosPerCycle + rest * kNanosPerCycle / kPeriodsPerCycle;
}

// The first period whose instant is at or after t nanoseconds (0 for t <= 0).
constexpr std::int64_t FirstPeriodAtOrAfter(std::int64_t t) {
  if (t <= 0) return 0;
  const std::int64_t cycles = t / kNanosPerCycle;
  const std::int64_t rest = t % kNanosPerCycle;
  std::int64_t n = cycles * kPeriodsPerCycle + rest * kPeriodsPerCycle / kNanosPerCycle;
  // The division above can land one period short of the rounded-down instants.
  while (PeriodToNanos(n) < t)
    ++n;
  while (n > 0 && PeriodToNanos(n - 1) >= t)
    --n;
  return n;
}

// The period timeline at t nanoseconds, with its fraction (for the sound).
constexpr double NanosToPeriods(std::int64_t t) {
  const std::int64_t cycles = t / kNanosPerCycle;
  const std::int64_t rest = t % kNanosPerCycle;
  return static_cast<double>(cycles * kPeriodsPerCycle) +
         static_cast<double>(rest) * static_cast<double>(kPeriodsPerCycle) /
             static_cast<double>(kNanosPerCycle);
}

// ---- The timeline's two rules, the same for every real-time clock (the window's, the page's) ----

// A wait that starts more than this late moves the timeline on instead of hurrying: a stalled
// machine, or a page left in the background with its timers throttled, would otherwise replay
// the missed time at full speed.
inline constexpr std::int64_t kMaxLagNanos = 250'000'000;
// How far period 0's instant moves for a wait that starts lagNanos late: all of it past the
// limit, nothing within it.
constexpr std::int64_t CatchUpNanos(std::int64_t lagNanos) {
  return lagNanos > kMaxLagNanos ? lagNanos : 0;
}

// The period at which a key-down ends a wait that wakes on one: the first period at or after the
// instant it was seen (seen), but never the wait's own first period (now) and never past its end.
constexpr std::int64_t KeyDownPeriod(std::int64_t now, std::int64_t seen, std::int64_t end) {
  return std::min(std::max(now + 1, seen), end);
}

}  // namespace plonk

#pragma once

#include <cstdint>
#include <limits>

namespace plonk {

// The game's time: the PC's timer chip counts 1193182 ticks a second; one tone period is 2048
// of them and a clock tick is 32 periods. Every host and the runner count time in periods.
inline constexpr std::int64_t kPitRate = 1193182;
inline constexpr double kPitHz = static_cast<double>(kPitRate);
inline constexpr int kPeriodPitTicks = 2048;
inline constexpr int kPeriodsPerTick = 32;
inline constexpr double kPeriodsPerSecond = kPitHz / kPeriodPitTicks;
// A wait with no limit.
inline constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// The time of day, in hundredths of a second since midnight; a run with no clock of its own
// starts at noon.
inline constexpr std::int64_t kHundredthsPerDay = 8640000;
inline constexpr std::int32_t kNoonHundredths = 4320000;

constexpr double PeriodsToSeconds(double periods) {
  return periods / kPeriodsPerSecond;
}
constexpr double SecondsToPeriods(double seconds) {
  return seconds * kPeriodsPerSecond;
}

// Whole hundredths of a second in n periods, floor(n * 204800 / 1193182), exact for any n >= 0
// (the count is split at a whole number of days so that the product never overflows).
constexpr std::int64_t PeriodsToHundredths(std::int64_t n) {
  constexpr std::int64_t kHundredthsPerCycle = 204800;  // in kPitRate periods: 2048 s
  const std::int64_t cycles = n / kPitRate;
  const std::int64_t rest = n % kPitRate;
  return (cycles % kHundredthsPerDay) * kHundredthsPerCycle + rest * kHundredthsPerCycle / kPitRate;
}

}  // namespace plonk

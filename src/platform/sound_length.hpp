#pragma once

#include <cstdint>
#include <limits>

#include "platform/timing.hpp"

namespace plonk {

// A mono 16-bit PCM WAV holds at most this many samples (its sizes are 32-bit). Here rather than
// beside the WAV writer because a script's limits refuse a sound too long for it before the run.
inline constexpr std::uint64_t kMaxWavSamples = (0xFFFFFFFFull - 36) / 2;

// The samples that cover periods 0 through lastPeriod inclusive at rate:
// round((lastPeriod + 1) * 2048 * rate / 1193182). Beyond kMaxWavSamples it only tells that.
constexpr std::uint64_t SoundSamples(std::int64_t lastPeriod, int rate) {
  // More than 2^32 periods is far beyond any WAV at any rate; below it the product fits.
  const auto periods = static_cast<std::uint64_t>(lastPeriod) + 1;
  if (lastPeriod < 0 || periods > (1ull << 32)) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t scaled = periods * kPeriodPitTicks * static_cast<std::uint64_t>(rate);
  return (scaled + kPitRate / 2) / kPitRate;
}

}  // namespace plonk

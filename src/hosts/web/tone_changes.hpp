#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/speaker.hpp"

namespace plonk {

// One change of the speaker: from this period on it sounds at frequency Hz (0: silent).
struct ToneChange {
  std::int64_t period = 0;
  double frequency = 0;
  bool operator==(const ToneChange&) const = default;
};

// The speaker from period from on as its changes in order, the first at from: tones (in start
// order, as a ToneSchedule's snapshot gives them) at the frequency their divisor really sounds,
// silent ones and the gaps between them as 0 Hz, and no change that changes nothing. Returns
// how many were written; out holds 2 x tones.size() + 1 at most.
inline std::size_t ToneChangesFrom(std::int64_t from, std::span<const ToneRecord> tones,
                                   std::span<ToneChange> out) {
  std::size_t n = 0;
  const auto put = [&](std::int64_t period, double frequency) {
    if (n > 0 && out[n - 1].period == period) {
      out[n - 1].frequency = frequency;
      if (n > 1 && out[n - 2].frequency == frequency) --n;
    } else if (n == 0 || out[n - 1].frequency != frequency) {
      out[n++] = {period, frequency};
    }
  };
  if (out.empty()) return 0;
  put(from, 0.0);
  for (const ToneRecord& tone : tones) {
    if (tone.length <= 0 || tone.End() <= from) continue;
    if (n + 2 > out.size()) break;
    // The speaker plays one tone at a time: one that overlaps the last starts where it ends.
    const std::int64_t start = std::max({tone.start, from, out[n - 1].period});
    if (start >= tone.End()) continue;
    put(start, IsSilent(tone.frequency) ? 0.0 : SoundingFrequency(tone.frequency));
    put(tone.End(), 0.0);
  }
  return n;
}

}  // namespace plonk

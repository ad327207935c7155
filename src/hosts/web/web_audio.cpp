#include "hosts/web/web_audio.hpp"

#include <cmath>

namespace plonk {

namespace {

// The frequency list at instant t sounds: the last change at or before it (silence before all).
double FrequencyAt(std::span<const double> changes, double t) {
  double f = 0.0;
  for (std::size_t i = 0; i + 1 < changes.size() && changes[i] <= t; i += 2)
    f = changes[i + 1];
  return f;
}

}  // namespace

bool WebAudio::SilentFrom(double nowMs) const {
  const std::span<const double> changes = Changes();
  if (FrequencyAt(changes, nowMs) != 0.0) return false;
  for (std::size_t i = 0; i + 1 < changes.size(); i += 2)
    if (changes[i] > nowMs && changes[i + 1] != 0.0) return false;
  return true;
}

bool WebAudio::Update(std::int64_t nowNanos) {
  const std::int64_t from = static_cast<std::int64_t>(std::floor(clock_.PeriodsAt(nowNanos)));
  std::size_t count = 1;
  periods_[0] = {from, 0.0};
  if (!tones_.Muted() && !clock_.Suspended()) {
    const std::size_t tones = tones_.Snapshot(static_cast<double>(from), snapshot_);
    count = ToneChangesFrom(from, std::span<const ToneRecord>(snapshot_.data(), tones), periods_);
  }
  std::array<double, 2 * kMaxChanges> next;
  for (std::size_t i = 0; i < count; ++i) {
    next[2 * i] = static_cast<double>(clock_.InstantOf(periods_[i].period)) / 1e6;
    next[2 * i + 1] = periods_[i].frequency;
  }
  // The same as before when the last list sounds the same at the first instant and holds the
  // same changes after it.
  const std::span<const double> last = Changes();
  std::size_t later = 0;
  while (later < last.size() && last[later] <= next[0])
    later += 2;
  bool same = FrequencyAt(last, next[0]) == next[1] && last.size() - later == 2 * (count - 1);
  for (std::size_t i = 2; same && i < 2 * count; ++i)
    same = next[i] == last[later + i - 2];
  std::copy(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(2 * count), changes_.begin());
  count_ = count;
  return !same;
}

}  // namespace plonk

#include "platform/speaker.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/convert.hpp"
#include "platform/errors.hpp"
#include "platform/timing.hpp"

namespace plonk {

namespace {

constexpr double kLongestTicks = 65535.0;
constexpr std::int32_t kLongestTone = 65535;
constexpr int kLowestAudible = 37;
constexpr int kHighestFrequency = 32767;

}  // namespace

bool IsSilent(int frequency) {
  return frequency == 0 || frequency >= kSilentFrom;
}

int ToneDivisor(int frequency) {
  return frequency > 0 ? 1193180 / frequency : 0;
}

double SoundingFrequency(int frequency) {
  const int divisor = ToneDivisor(frequency);
  return divisor > 0 ? kPitHz / divisor : 0.0;
}

std::int32_t Speaker::ToneLength(int frequency, double duration) {
  if (frequency < 0 || (frequency > 0 && frequency < kLowestAudible) ||
      frequency > kHighestFrequency) {
    IllegalFunctionCall();
  }
  // NaN is refused with the negative durations.
  if (!(duration >= 0.0) || RoundHalfEven(duration) > kLongestTicks) IllegalFunctionCall();
  const double k = std::min(RoundHalfEven(duration * 22.0), kLongestTicks);
  if (k == 0.0) return 0;
  // floor(1.5 k) for a whole k in 1..65535, in integers: no call to floor per tone.
  const auto ticks = static_cast<std::int32_t>(k);
  return std::min(ticks * 3 / 2, kLongestTone);
}

std::int64_t Speaker::QueueOpensAt(std::int64_t now) const {
  // Tones that ended by now no longer count; the rest are in start order.
  std::size_t first = 0;
  while (first < count_ && tones_[first].End() <= now)
    ++first;
  const std::size_t live = count_ - first;
  std::int64_t p = now;
  // At most one may wait: the one before the last must have started. (The queue's room of 38
  // never runs out while only one tone can wait.)
  if (live >= 2) p = std::max(p, tones_[count_ - 2].start);
  if (const ToneRecord* sounding = SoundingAt(p); sounding != nullptr) {
    p = std::max(p, sounding->End() - 1);
  }
  return p;
}

ToneRecord Speaker::Queue(std::int64_t now, int frequency, std::int32_t length) {
  DropEnded(now);
  // Stopped playback picks a new tone up at the next period; otherwise it follows on.
  const ToneRecord tone{now, std::max(lastEnd_, now + 1), length, frequency};
  if (count_ == tones_.size()) throw std::logic_error("a tone was queued into a full queue");
  tones_[count_++] = tone;
  lastEnd_ = tone.End();
  return tone;
}

void Speaker::Silence(std::int64_t now) {
  count_ = 0;
  lastEnd_ = std::min(lastEnd_, now);
}

const ToneRecord* Speaker::SoundingAt(std::int64_t p) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const ToneRecord& tone = tones_[i];
    if (tone.start > p) break;
    if (p < tone.End()) return &tone;
  }
  return nullptr;
}

std::size_t Speaker::WaitingAt(std::int64_t p) const {
  std::size_t waiting = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (tones_[i].start > p) ++waiting;
  }
  return waiting;
}

std::int64_t Speaker::PlaybackEnd() const {
  return lastEnd_;
}

void Speaker::DropEnded(std::int64_t now) {
  std::size_t first = 0;
  while (first < count_ && tones_[first].End() <= now)
    ++first;
  if (first == 0) return;
  std::copy(tones_.begin() + static_cast<std::ptrdiff_t>(first),
            tones_.begin() + static_cast<std::ptrdiff_t>(count_), tones_.begin());
  count_ -= first;
}

}  // namespace plonk

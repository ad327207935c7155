#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/speaker.hpp"

namespace plonk {

// The tones the audio callback renders (header-only, so that it is tested without a device): a
// small fixed ring of records in start order, filled by the game thread and read by the callback,
// each side holding the lock only to copy.
class ToneSchedule {
 public:
  // The speaker holds at most 39 live tones; the rest covers the sound's latency.
  static constexpr std::size_t kCapacity = 64;

  // A tone was queued. When the ring is full the oldest record (long ended) gives way.
  void Add(const ToneRecord& tone);
  // Playback is cut at period at: later tones go, the sounding one ends there.
  void Cut(std::int64_t at);
  // Silences the output for good (the program ends).
  void Mute() { muted_.store(true); }
  bool Muted() const { return muted_.load(); }

  // Copies, in start order, every tone that has not ended before period from, and forgets the
  // older ones. Returns how many were copied (at most out.size()).
  std::size_t Snapshot(double from, std::span<ToneRecord> out);

 private:
  ToneRecord& At(std::size_t i) { return ring_[(head_ + i) % kCapacity]; }

  std::mutex mutex_;
  std::array<ToneRecord, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::atomic<bool> muted_{false};
};

inline void ToneSchedule::Add(const ToneRecord& tone) {
  std::lock_guard lock(mutex_);
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  ring_[(head_ + count_) % kCapacity] = tone;
  ++count_;
}

inline void ToneSchedule::Cut(std::int64_t at) {
  std::lock_guard lock(mutex_);
  // The records are in start order: the tones cut away entirely are the last ones.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (CutTone(At(i), at)) kept = i + 1;
  }
  count_ = kept;
}

inline std::size_t ToneSchedule::Snapshot(double from, std::span<ToneRecord> out) {
  std::lock_guard lock(mutex_);
  // A couple of periods of slack, so that a tone's last edge is never dropped early.
  const auto keepFrom = static_cast<std::int64_t>(std::floor(from)) - 2;
  while (count_ > 0 && At(0).End() < keepFrom) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  std::size_t copied = 0;
  for (; copied < count_ && copied < out.size(); ++copied)
    out[copied] = At(copied);
  return copied;
}

}  // namespace plonk

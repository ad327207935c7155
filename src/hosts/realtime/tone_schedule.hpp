#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/speaker.hpp"

namespace plonk {

// The tones the audio callback renders (header-only, so that it is tested without a device).
// The game thread (the one producer) posts each queued tone and each cut to a fixed ring; the
// reader (the one consumer: the audio callback, or whoever stands in for it while no device
// plays) applies them in order to its own list of tones in start order. Neither side ever
// waits for the other: no lock, no allocation. Posts that find the ring full (a seek that
// replays minutes of game at once) wait on the producer's side, the oldest giving way, and go
// with its next post or FlushPosts.
class ToneSchedule {
 public:
  // The live tones the reader keeps: the speaker holds at most 39 waiting, and the rest covers
  // the tones queued over the sound's latency (a device asking for four long blocks at once).
  static constexpr std::size_t kCapacity = 256;
  // Posts between two reads: a quarter of a second of one-period tones and cuts is under 300.
  static constexpr std::size_t kRingSize = 1024;

  // Producer: a tone was queued. When the reader's list is full its oldest record (long ended)
  // gives way.
  void Add(const ToneRecord& tone) noexcept { Post({tone, false}); }
  // Producer: playback is cut at period at: later tones go, the sounding one ends there.
  void Cut(std::int64_t at) noexcept { Post({ToneRecord{0, at, 0, 0}, true}); }
  // Silences the output for good (the program ends). Any thread.
  void Mute() noexcept { muted_.store(true, std::memory_order_release); }
  bool Muted() const noexcept { return muted_.load(std::memory_order_acquire); }
  // Producer: hands on the posts that found the ring full, as far as there is room now.
  void FlushPosts() noexcept;
  // Posts given up because the ring and the producer's overflow were full: the oldest, which
  // the reader would have forgotten anyway. 0 in steady play.
  std::uint64_t Dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

  // Reader: takes what was posted, forgets the tones that ended before period from, and copies
  // the rest, in start order, to out. Returns how many were copied (at most out.size()).
  std::size_t Snapshot(double from, std::span<ToneRecord> out) noexcept;
  // Reader: takes what was posted and forgets what ended before from, copying nothing (while
  // no device plays, so that the ring never fills and the sound resumes with the live tones).
  void Collect(double from) noexcept {
    TakePosted();
    Forget(from);
  }
  // Reader: takes what was posted, forgetting nothing. A host whose one thread is both sides
  // calls it after each post, so that the ring never fills while its audio is held up.
  void TakePosted() noexcept;

 private:
  struct Message {
    ToneRecord tone;
    bool cut;
  };

  void Post(const Message& post) noexcept;
  bool TryPush(const Message& post) noexcept;
  void Forget(double from) noexcept;
  void Apply(const Message& post) noexcept;

  // The ring: written at tail_ by the producer, read at head_ by the reader. Each index is
  // stored by its own side only; the other side's load acquires what was written before it.
  std::array<Message, kRingSize> ring_{};
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::atomic<bool> muted_{false};
  std::atomic<std::uint64_t> dropped_{0};

  // The producer's own: posts waiting for room in the ring, a ring of its own, oldest first.
  std::array<Message, kCapacity> waiting_{};
  std::size_t waitingHead_ = 0;
  std::size_t waitingCount_ = 0;

  // The reader's own: the live tones in start order, tones_[0 .. count_).
  std::array<ToneRecord, kCapacity> tones_{};
  std::size_t count_ = 0;
};

inline bool ToneSchedule::TryPush(const Message& post) noexcept {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t next = (tail + 1) % kRingSize;
  if (next == head_.load(std::memory_order_acquire)) return false;
  ring_[tail] = post;
  tail_.store(next, std::memory_order_release);
  return true;
}

inline void ToneSchedule::FlushPosts() noexcept {
  while (waitingCount_ > 0 && TryPush(waiting_[waitingHead_])) {
    waitingHead_ = (waitingHead_ + 1) % kCapacity;
    --waitingCount_;
  }
}

inline void ToneSchedule::Post(const Message& post) noexcept {
  FlushPosts();
  if (waitingCount_ == 0 && TryPush(post)) return;
  // The game must not wait for the sound: the post waits here, and when too many do, the
  // oldest gives way.
  if (waitingCount_ == kCapacity) {
    waitingHead_ = (waitingHead_ + 1) % kCapacity;
    --waitingCount_;
    dropped_.fetch_add(1, std::memory_order_relaxed);
  }
  waiting_[(waitingHead_ + waitingCount_) % kCapacity] = post;
  ++waitingCount_;
}

inline void ToneSchedule::Apply(const Message& post) noexcept {
  if (post.cut) {
    // The records are in start order: the tones cut away entirely are the last ones.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      if (CutTone(tones_[i], post.tone.start)) kept = i + 1;
    }
    count_ = kept;
    return;
  }
  if (count_ == kCapacity) {
    for (std::size_t i = 1; i < count_; ++i)
      tones_[i - 1] = tones_[i];
    --count_;
  }
  tones_[count_++] = post.tone;
}

inline void ToneSchedule::TakePosted() noexcept {
  std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  for (; head != tail; head = (head + 1) % kRingSize)
    Apply(ring_[head]);
  head_.store(head, std::memory_order_release);
}

inline void ToneSchedule::Forget(double from) noexcept {
  // A couple of periods of slack, so that a tone's last edge is never dropped early.
  const auto keepFrom = static_cast<std::int64_t>(std::floor(from)) - 2;
  std::size_t gone = 0;
  while (gone < count_ && tones_[gone].End() < keepFrom)
    ++gone;
  if (gone == 0) return;
  for (std::size_t i = gone; i < count_; ++i)
    tones_[i - gone] = tones_[i];
  count_ -= gone;
}

inline std::size_t ToneSchedule::Snapshot(double from, std::span<ToneRecord> out) noexcept {
  Collect(from);
  std::size_t copied = 0;
  for (; copied < count_ && copied < out.size(); ++copied)
    out[copied] = tones_[copied];
  return copied;
}

}  // namespace plonk

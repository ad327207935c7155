#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace plonk {

// When to show a new picture. With vsync the present itself waits for the refresh, so every
// picture goes at once. Without it a new picture is shown as soon as it comes, unless the last
// present is less than half a refresh interval ago; then at that mark. Half an interval, not a
// whole one: the game finishes a picture about every 10 ms, and a whole-interval slot holds
// each one back by 8 ms on average, while the display shows whatever it has when it refreshes.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  FramePacer(bool vsync, int hertz)
      : vsync_(vsync),
        gap_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
             (2 * std::max(hertz, 1))) {}

  bool Due(Clock::time_point now) const { return vsync_ || now >= last_ + gap_; }
  // How long the event wait may last before a pending picture is due.
  int MillisToNext(Clock::time_point now) const {
    if (vsync_) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_ + gap_ - now).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1000));
  }
  void Presented(Clock::time_point now) { last_ = now; }

 private:
  bool vsync_;
  Clock::duration gap_;
  Clock::time_point last_{};
};

}  // namespace plonk

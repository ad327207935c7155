#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/screen.hpp"

namespace plonk {

// The newest finished picture, handed from the game thread to the presenting thread.
class ScreenMailbox {
 public:
  // Called after each Publish (set before the game starts), to wake the presenting thread.
  void SetNotifier(std::function<void()> notify) { notify_ = std::move(notify); }

  // Copies the image (game thread, each time it starts to wait).
  void Publish(const Screen::Pixels& pixels) {
    {
      std::lock_guard lock(mutex_);
      pixels_ = pixels;
      ++generation_;
    }
    if (notify_) notify_();
  }
  // Copies the newest image into out when it is newer than generation, which it updates.
  // Returns whether it copied.
  bool TakeNewer(std::uint64_t& generation, Screen::Pixels& out) {
    std::lock_guard lock(mutex_);
    if (generation_ == generation) return false;
    out = pixels_;
    generation = generation_;
    return true;
  }

 private:
  std::function<void()> notify_;
  std::mutex mutex_;
  Screen::Pixels pixels_{};
  std::uint64_t generation_ = 0;
};

}  // namespace plonk

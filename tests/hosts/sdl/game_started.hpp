#pragma once

// What a test's helper thread waits for before it calls SDL: the game's first step. The game
// thread starts once the window, the sound and the pads are open, so the flag carries that order
// to the helper (SDL's own init counters are plain variables, which give none).
#include <atomic>
#include <chrono>
#include <thread>

namespace plonk {

class GameStarted {
 public:
  // Called first thing by the game the test runs.
  void Mark() { started_.store(true, std::memory_order_release); }
  // Whether the game started within the time.
  bool Wait(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!started_.load(std::memory_order_acquire)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  std::atomic<bool> started_{false};
};

}  // namespace plonk

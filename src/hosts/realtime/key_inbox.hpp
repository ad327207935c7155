#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>

#include "hosts/realtime/key_actions.hpp"
#include "hosts/realtime/wake.hpp"

namespace plonk {

// Key actions on their way from a real-time host's input thread to the game. The game sees
// input only at period boundaries: the host posts actions as its events come in, and the game
// thread drains them into the Keyboard at the end of a wait, at the period the wait ends, just
// as the virtual host applies a script's events at their periods. That is what makes a real
// game replayable exactly. A key-down posted wakes the game's wait through wake, the one the
// clock sleeps on.
class KeyInbox {
 public:
  explicit KeyInbox(Wake& wake) : wake_(wake) {}

  // More actions than a player can make between two of the game's waits.
  static constexpr std::size_t kCapacity = 256;
  // Told of each action as it is applied, with its period (on the game thread).
  using Observer = std::function<void(std::int64_t period, const KeyAction& action)>;

  // Any thread. Window actions (Fullscreen) are left out. Returns false when the inbox was full
  // and actions were dropped (they would have overflowed the key queue anyway).
  bool Post(std::span<const KeyAction> actions);
  bool Post(const KeyAction& action) { return Post(std::span<const KeyAction>(&action, 1)); }

  // Game thread, at period at: applies every posted action to keyboard, in order. Returns
  // whether one of them was a key-down.
  bool Drain(Keyboard& keyboard, std::int64_t at);

  // Blocks until a key-down is waiting to be drained, the deadline passes or the wake is
  // quit. Returns whether a key-down is waiting.
  bool WaitForKeyDown(std::chrono::steady_clock::time_point deadline);

  // Set before the game starts.
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  bool KeyDownPending() const;

  Wake& wake_;
  mutable std::mutex mutex_;  // taken inside the wake's lock, never around it
  std::array<KeyAction, kCapacity> pending_{};
  std::size_t count_ = 0;
  bool keyDownPending_ = false;
  Observer observer_;
  // The game thread's copy, so that the keyboard is fed without the lock held.
  std::array<KeyAction, kCapacity> draining_{};
};

}  // namespace plonk

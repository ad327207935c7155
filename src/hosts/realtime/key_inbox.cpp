/*
 * Carries key actions between threads through a fixed buffer: Post appends under mutex_, Drain
 * copies and empties it under the same lock, and WaitForKeyDown sleeps until the key-down flag is
 * set.
 */
#include "hosts/realtime/key_inbox.hpp"

namespace plonk {

bool KeyInbox::Post(std::span<const KeyAction> actions) {
  bool kept = true;
  bool down = false;
  {
    std::lock_guard lock(mutex_);
    for (const KeyAction& action : actions) {
      if (!action.ForTheGame()) continue;
      if (count_ == kCapacity) {
        kept = false;
        break;
      }
      pending_[count_++] = action;
      if (IsKeyDown(action)) down = keyDownPending_ = true;
    }
  }
  // Runs after mutex_ is released, since a waiter takes mutex_ while holding the wake's lock.
  if (down) wake_.Notify();
  return kept;
}

bool KeyInbox::Drain(Keyboard& keyboard, std::int64_t at) {
  std::size_t n = 0;
  bool down = false;
  {
    std::lock_guard lock(mutex_);
    n = count_;
    std::copy_n(pending_.begin(), n, draining_.begin());
    count_ = 0;
    // Taken and cleared together with the buffer, so a key-down posted later sets it afresh.
    down = keyDownPending_;
    keyDownPending_ = false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    ApplyKeyAction(draining_[i], keyboard);
    if (observer_) observer_(at, draining_[i]);
  }
  return down;
}

bool KeyInbox::KeyDownPending() const {
  std::lock_guard lock(mutex_);
  return keyDownPending_;
}

bool KeyInbox::WaitForKeyDown(std::chrono::steady_clock::time_point deadline) {
  Wake::Lock lock = wake_.Hold();
  return wake_.SleepUntil(lock, deadline, [this] { return KeyDownPending(); });
}

}  // namespace plonk

#include "platform/keyboard.hpp"

namespace plonk {

void Keyboard::Press(Key key) {
  {
    std::lock_guard lock(mutex_);
    ++keyDowns_;
    if (key.kind == KeyKind::Alt) {
      // A second Alt press (or Alt's auto-repeat) keeps the code being typed.
      if (!altHeld_) {
        altHeld_ = true;
        composing_ = false;
        composed_ = 0;
      }
    } else if (key.kind == KeyKind::Keypad && altHeld_) {
      if (key.ch >= 0 && key.ch <= 9) {
        // Only the code modulo 256 is queued, so keep it there as the digits come.
        composed_ = (composed_ * 10 + static_cast<unsigned>(key.ch)) % 256;
        composing_ = true;
      }
    } else {
      const KeyText text = TextOf(key);
      if (!text.Empty()) EnqueueLocked(text);
    }
  }
  changed_.notify_all();
}

void Keyboard::Release(Key key) {
  if (key.kind != KeyKind::Alt) return;
  std::lock_guard lock(mutex_);
  if (!altHeld_) return;
  altHeld_ = false;
  if (composing_ && composed_ != 0)
    EnqueueLocked(KeyText::Char(static_cast<std::uint8_t>(composed_)));
  composing_ = false;
  composed_ = 0;
}

void Keyboard::NoteKeyDown() {
  {
    std::lock_guard lock(mutex_);
    ++keyDowns_;
  }
  changed_.notify_all();
}

void Keyboard::Enqueue(KeyText text) {
  std::lock_guard lock(mutex_);
  EnqueueLocked(text);
}

void Keyboard::EnqueueLocked(KeyText text) {
  if (count_ == kCapacity) return;  // the buffer is full: the key is lost
  queue_[(head_ + count_) % kCapacity] = text;
  ++count_;
}

bool Keyboard::AltHeld() const {
  std::lock_guard lock(mutex_);
  return altHeld_;
}

KeyText Keyboard::ReadKey() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return {};
  const KeyText text = queue_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return text;
}

std::size_t Keyboard::Waiting() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::uint64_t Keyboard::KeyDowns() const {
  std::lock_guard lock(mutex_);
  return keyDowns_;
}

void Keyboard::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

bool Keyboard::Interrupted() const {
  std::lock_guard lock(mutex_);
  return interrupted_;
}

}  // namespace plonk

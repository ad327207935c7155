#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/key_text.hpp"

namespace plonk {

// A physical key as both hosts name it. Printable ASCII keys are Char with their character.
enum class KeyKind : std::uint8_t {
  Char,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Enter,
  Escape,
  Backspace,
  Tab,
  Space,
  Shift,
  Ctrl,
  Alt,
  Keypad  // Keypad: digit in ch (0..9)
};

struct Key {
  KeyKind kind = KeyKind::Char;
  char ch = 0;  // the character for Char, the digit 0..9 for Keypad
  friend bool operator==(const Key&, const Key&) = default;
};

// The text a key gives when pressed without Alt composing (empty for Shift, Ctrl, Alt).
KeyText TextOf(Key key);

// The key queue (at most 15 keys, like the PC keyboard buffer), the Alt plus keypad composer
// and the key-down signal that ends a Pause. Filled by a host, read by the game; thread-safe.
class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;

  // A key pressed: counts as a key-down and queues its text (keypad digits compose while Alt
  // is held instead).
  void Press(Key key);
  // A key released: releasing Alt ends a composed code and queues it.
  void Release(Key key);

  // The pieces Press is made of, for hosts that learn a key's text separately from its press.
  void NoteKeyDown();
  void Enqueue(KeyText text);  // dropped when 15 keys are waiting
  bool AltHeld() const;

  // Takes the oldest key; empty when none is waiting. Never waits.
  KeyText ReadKey();
  std::size_t Waiting() const;
  // Counts every key-down so far; a Pause ends when it changes.
  std::uint64_t KeyDowns() const;
  // Blocks until KeyDowns() differs from seen or the deadline passes or Interrupt() is called.
  // Returns true when a key went down.
  template <class Clock, class Duration>
  bool WaitForKeyDown(std::uint64_t seen, std::chrono::time_point<Clock, Duration> deadline);
  // Wakes every waiter (used when the host shuts down).
  void Interrupt();
  bool Interrupted() const;

 private:
  void EnqueueLocked(KeyText text);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::array<KeyText, kCapacity> queue_{};  // ring buffer: no allocation
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint64_t keyDowns_ = 0;
  bool altHeld_ = false;
  bool composing_ = false;  // a keypad digit was typed while Alt was held
  unsigned composed_ = 0;
  bool interrupted_ = false;
};

template <class Clock, class Duration>
bool Keyboard::WaitForKeyDown(std::uint64_t seen,
                              std::chrono::time_point<Clock, Duration> deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return keyDowns_ != seen || interrupted_; });
  return keyDowns_ != seen;
}

}  // namespace plonk

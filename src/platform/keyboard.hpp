#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
// and the count of key-downs that ends a Pause. Filled by a host at the game's waits and read
// by the game, both on the game's thread: like Speaker, it takes no lock.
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

 private:
  std::array<KeyText, kCapacity> queue_{};  // ring buffer: no allocation
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint64_t keyDowns_ = 0;
  bool altHeld_ = false;
  bool composing_ = false;  // a keypad digit was typed while Alt was held
  unsigned composed_ = 0;
};

}  // namespace plonk

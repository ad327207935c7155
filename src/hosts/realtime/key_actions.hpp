#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/keyboard.hpp"

namespace plonk {

// One thing an input event does to the key queue, or to the window. Every host turns its own
// events into these, so that the game's keys mean the same whatever the host.
struct KeyAction {
  enum class Kind : std::uint8_t {
    Press,       // Keyboard::Press(key): a key-down with its text
    Release,     // Keyboard::Release(key)
    KeyDown,     // Keyboard::NoteKeyDown(): a key-down that gives no text
    Fullscreen,  // toggle fullscreen; the game never sees it
  };
  Kind kind = Kind::KeyDown;
  Key key{};
  friend bool operator==(const KeyAction&, const KeyAction&) = default;

  // Whether it reaches the key queue (rather than the window).
  bool ForTheGame() const { return kind != Kind::Fullscreen; }
};

// The actions of one event, in order. Large enough for the longest event a host hands over
// (a text event of up to 31 characters and a key-down still waiting for its text).
struct KeyActions {
  static constexpr std::size_t kCapacity = 40;
  std::array<KeyAction, kCapacity> items{};
  std::size_t count = 0;

  // Returns false, keeping what it has, when the event is longer than any host makes.
  bool Add(KeyAction action) {
    if (count == items.size()) return false;
    items[count++] = action;
    return true;
  }
  std::span<const KeyAction> View() const { return {items.data(), count}; }
};

// Applies one action to the key queue (a Fullscreen action does nothing there).
inline void ApplyKeyAction(const KeyAction& action, Keyboard& keyboard) {
  switch (action.kind) {
    case KeyAction::Kind::Press:
      keyboard.Press(action.key);
      break;
    case KeyAction::Kind::Release:
      keyboard.Release(action.key);
      break;
    case KeyAction::Kind::KeyDown:
      keyboard.NoteKeyDown();
      break;
    case KeyAction::Kind::Fullscreen:
      break;
  }
}

// Whether the action counts as a key-down (ends a Pause).
inline bool IsKeyDown(const KeyAction& action) {
  return action.kind == KeyAction::Kind::Press || action.kind == KeyAction::Kind::KeyDown;
}

}  // namespace plonk

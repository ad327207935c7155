/*
 * Ties each Control to its spelling in the settings, through one table searched in both
 * directions, and the game's own controls to the Key they stand for.
 */
#include "settings/controls.hpp"

#include <algorithm>

namespace plonk {

namespace {

// In the order of Control's enumerators, which index it; a name out of place would silently bind
// the wrong control.
constexpr std::array<std::string_view, kControls> kNames = {
    "Left",      "Right",  "Up",         "Enter",      "Down",        "s",         "h",
    "Backspace", "Escape", "fullscreen", "screenshot", "volume_down", "volume_up", "clip"};

// Lengths count too, so "s" does not match "screenshot". Only ASCII letters are folded, whatever
// the locale.
bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::string_view ControlName(Control control) {
  return kNames[static_cast<std::size_t>(control)];
}

std::optional<Control> ControlNamed(std::string_view name) {
  for (std::size_t i = 0; i < kControls; ++i) {
    if (SameLetters(kNames[i], name)) return static_cast<Control>(i);
  }
  return std::nullopt;
}

std::optional<Key> GameKeyOf(Control control) {
  switch (control) {
    case Control::Left:
      return Key{KeyKind::Left, 0};
    case Control::Right:
      return Key{KeyKind::Right, 0};
    case Control::Up:
      return Key{KeyKind::Up, 0};
    case Control::Enter:
      return Key{KeyKind::Enter, 0};
    case Control::Down:
      return Key{KeyKind::Down, 0};
    case Control::Sound:
      return Key{KeyKind::Char, 's'};
    case Control::Help:
      return Key{KeyKind::Char, 'h'};
    case Control::Restart:
      return Key{KeyKind::Backspace, 0};
    case Control::Leave:
      return Key{KeyKind::Escape, 0};
    // The window's own controls end here, and so would a newly added game control until it gets a
    // case above.
    default:
      return std::nullopt;
  }
}

}  // namespace plonk

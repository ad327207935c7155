/*
 * Converts between key names, keys and the text the game reads. ParseKeyName tries the name table,
 * then a keypad digit, then a single printable character, and yields nothing if all three fail.
 * TextOf maps a Key to one character, to a zero byte plus a scan code, or to empty text.
 */
#include <array>
#include <optional>
#include <string_view>

#include "platform/keyboard.hpp"

namespace plonk {

namespace {

struct NamedKey {
  std::string_view name;
  KeyKind kind;
};

// Names match exactly, case included. Keep the size equal to the number of rows: a spare element
// would have an empty name, so ParseKeyName would accept an empty string as a Char key.
constexpr std::array<NamedKey, 28> kNamedKeys{{
    {"Left", KeyKind::Left},
    {"Right", KeyKind::Right},
    {"Up", KeyKind::Up},
    {"Down", KeyKind::Down},
    {"Home", KeyKind::Home},
    {"End", KeyKind::End},
    {"PageUp", KeyKind::PageUp},
    {"PageDown", KeyKind::PageDown},
    {"Insert", KeyKind::Insert},
    {"Delete", KeyKind::Delete},
    {"F1", KeyKind::F1},
    {"F2", KeyKind::F2},
    {"F3", KeyKind::F3},
    {"F4", KeyKind::F4},
    {"F5", KeyKind::F5},
    {"F6", KeyKind::F6},
    {"F7", KeyKind::F7},
    {"F8", KeyKind::F8},
    {"F9", KeyKind::F9},
    {"F10", KeyKind::F10},
    {"Enter", KeyKind::Enter},
    {"Escape", KeyKind::Escape},
    {"Backspace", KeyKind::Backspace},
    {"Tab", KeyKind::Tab},
    {"Space", KeyKind::Space},
    {"Shift", KeyKind::Shift},
    {"Ctrl", KeyKind::Ctrl},
    {"Alt", KeyKind::Alt},
}};

}  // namespace

std::optional<Key> ParseKeyName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return Key{named.kind, 0};
  }
  // "KP7" gives ch the number 7, not the character '7', because Keyboard::Press does arithmetic
  // with it. "KP" and "KP10" fail the length test and end as nullopt.
  if (name.size() == 3 && name.substr(0, 2) == "KP" && name[2] >= '0' && name[2] <= '9') {
    return Key{KeyKind::Keypad, static_cast<char>(name[2] - '0')};
  }
  // The range starts at 33 because the blank (32) has its own name, "Space". Control characters
  // and bytes above 126 are refused, whether char is signed or not.
  if (name.size() == 1 && name[0] >= 33 && name[0] <= 126) return Key{KeyKind::Char, name[0]};
  return std::nullopt;
}

KeyText TextOf(Key key) {
  switch (key.kind) {
    case KeyKind::Char:
      return KeyText::Char(static_cast<std::uint8_t>(key.ch));
    case KeyKind::Left:
      return KeyText::Extended(scan::kLeft);
    case KeyKind::Right:
      return KeyText::Extended(scan::kRight);
    case KeyKind::Up:
      return KeyText::Extended(scan::kUp);
    case KeyKind::Down:
      return KeyText::Extended(scan::kDown);
    case KeyKind::Home:
      return KeyText::Extended(scan::kHome);
    case KeyKind::End:
      return KeyText::Extended(scan::kEnd);
    case KeyKind::PageUp:
      return KeyText::Extended(scan::kPageUp);
    case KeyKind::PageDown:
      return KeyText::Extended(scan::kPageDown);
    case KeyKind::Insert:
      return KeyText::Extended(scan::kInsert);
    case KeyKind::Delete:
      return KeyText::Extended(scan::kDelete);
    case KeyKind::F1:
    case KeyKind::F2:
    case KeyKind::F3:
    case KeyKind::F4:
    case KeyKind::F5:
    case KeyKind::F6:
    case KeyKind::F7:
    case KeyKind::F8:
    case KeyKind::F9:
    case KeyKind::F10:
      // Relies on F1 to F10 being consecutive in KeyKind: F3 is two past F1, so its scan code is
      // 59 + 2 = 61.
      return KeyText::Extended(static_cast<std::uint8_t>(
          scan::kF1 + (static_cast<int>(key.kind) - static_cast<int>(KeyKind::F1))));
    case KeyKind::Enter:
      return KeyText::Char(13);
    case KeyKind::Escape:
      return KeyText::Char(27);
    case KeyKind::Backspace:
      return KeyText::Char(8);
    case KeyKind::Tab:
      return KeyText::Char(9);
    case KeyKind::Space:
      return KeyText::Char(32);
    case KeyKind::Shift:
    case KeyKind::Ctrl:
    case KeyKind::Alt:
      return {};
    case KeyKind::Keypad:
      if (key.ch < 0 || key.ch > 9) return {};
      return KeyText::Char(static_cast<std::uint8_t>('0' + key.ch));
  }
  return {};
}

}  // namespace plonk

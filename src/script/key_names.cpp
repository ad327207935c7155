/*
 * Translates key names to Key values and back. Both directions scan the same table for named keys
 * and treat keypad digits and single printable characters by rule. In a Key, ch holds the
 * character for Char, the number 0 to 9 for Keypad, and 0 for a key from the table.
 */
#include <array>
#include <optional>
#include <string_view>

#include "script/key_names.hpp"

namespace plonk {

namespace {

struct NamedKey {
  std::string_view name;
  KeyKind kind;
};

// The count must match the rows: a spare element would have an empty name, which an empty input
// would match.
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
  // "KP7" gives ch the number 7, not the character '7'; "KP10" fails the length test.
  if (name.size() == 3 && name.substr(0, 2) == "KP" && name[2] >= '0' && name[2] <= '9') {
    return Key{KeyKind::Keypad, static_cast<char>(name[2] - '0')};
  }
  // From '!' to '~': the blank is left out and goes by the name Space.
  if (name.size() == 1 && name[0] >= 33 && name[0] <= 126) return Key{KeyKind::Char, name[0]};
  return std::nullopt;
}

std::optional<std::string_view> KeyName(Key key) {
  if (key.kind == KeyKind::Char) {
    // Names of one character are views into this table, so that they outlive the call.
    static constexpr std::string_view kPrintable =
        "!\"#$%&'()*+,-./"
        "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    // The table starts at '!' (33), so 'A' (65) is at index 32; this check keeps the index inside
    // it.
    if (key.ch < 33 || key.ch > 126 || key.ch == '#') return std::nullopt;
    return kPrintable.substr(static_cast<std::size_t>(key.ch - 33), 1);
  }
  if (key.kind == KeyKind::Keypad) {
    static constexpr std::array<std::string_view, 10> kKeypad{"KP0", "KP1", "KP2", "KP3", "KP4",
                                                              "KP5", "KP6", "KP7", "KP8", "KP9"};
    if (key.ch < 0 || key.ch > 9) return std::nullopt;
    return kKeypad[static_cast<std::size_t>(key.ch)];
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.kind == key.kind) return named.name;
  }
  return std::nullopt;
}

}  // namespace plonk

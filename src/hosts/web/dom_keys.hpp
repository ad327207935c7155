#pragma once

// How the page's keyboard events become the game's keys, by KeyboardEvent.code (the key's
// place) and KeyboardEvent.key (what it types), to the same texts as the desktop window gives.
// Pure and header-only, so that it is tested natively.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hosts/realtime/key_actions.hpp"
#include "platform/keyboard.hpp"

namespace plonk {

struct DomKeyEvent {
  std::string_view code;  // KeyboardEvent.code: "KeyA", "Numpad2", "ArrowLeft"
  std::string_view key;   // KeyboardEvent.key: "a", "2", "ArrowLeft"
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool meta = false;  // Cmd on a Mac, the Windows key elsewhere
  bool capsLock = false;
  bool repeat = false;
};

struct DomKeyResult {
  KeyActions actions;
  // The page calls preventDefault: the game (or the fullscreen toggle) takes the key. Only
  // keys the game uses or that mean nothing to the browser: never with Ctrl or Cmd held (the
  // browser's shortcuts), nor a key that gives no text (F12 and such), the function keys
  // (reload, help, find, the address bar), Tab (focus), Alt+Left and Right (back, forward)
  // or the quick-find keys / and '. The game still hears all of them.
  bool taken = false;
};

class DomKeyMapper {
 public:
  DomKeyResult Down(const DomKeyEvent& event);
  DomKeyResult Up(const DomKeyEvent& event);
  // The page lost the keyboard: a held Alt is let go, ending a code typed on the keypad.
  DomKeyResult Blur();

 private:
  static KeyAction Press(KeyKind kind, char ch = 0) { return {KeyAction::Kind::Press, {kind, ch}}; }
  static KeyAction Plain(KeyAction::Kind kind) { return {kind, {}}; }
  static DomKeyResult One(KeyAction action, bool ctrl) {
    DomKeyResult out;
    out.actions.Add(action);
    out.taken = !ctrl && action.kind != KeyAction::Kind::KeyDown;
    return out;
  }
  // The browser's own: the key goes to the game and on to the browser.
  static DomKeyResult Shared(DomKeyResult result) {
    result.taken = false;
    return result;
  }
  static bool BrowsersOwn(const DomKeyEvent& e) {
    return e.meta || e.code == "Tab" || e.key == "/" || e.key == "'" ||
           (e.alt && (e.code == "ArrowLeft" || e.code == "ArrowRight" || e.code == "Home"));
  }
  DomKeyResult Map(const DomKeyEvent& event);
  static bool Printable(std::string_view key) {
    return key.size() == 1 && key[0] >= 33 && key[0] <= 126;
  }

  bool altHeld_ = false;
};

inline DomKeyResult DomKeyMapper::Down(const DomKeyEvent& e) {
  const DomKeyResult result = Map(e);
  return BrowsersOwn(e) ? Shared(result) : result;
}

inline DomKeyResult DomKeyMapper::Map(const DomKeyEvent& e) {
  const std::string_view code = e.code;
  if (code == "AltLeft" || code == "AltRight") {
    // AltGr types characters; it is not the Alt of Alt codes.
    if (e.key == "AltGraph") return One(Plain(KeyAction::Kind::KeyDown), e.ctrl);
    altHeld_ = true;
    return One(Press(KeyKind::Alt), e.ctrl);
  }
  if (code == "ShiftLeft" || code == "ShiftRight") return One(Press(KeyKind::Shift), e.ctrl);
  if (code == "ControlLeft" || code == "ControlRight") return One(Press(KeyKind::Ctrl), true);

  if (code == "F11" || (e.alt && (code == "Enter" || code == "NumpadEnter"))) {
    DomKeyResult out;
    if (!e.repeat) out.actions.Add(Plain(KeyAction::Kind::Fullscreen));
    out.taken = true;
    return out;
  }
  static constexpr std::array<std::string_view, 10> kFunctionKeys{"F1", "F2", "F3", "F4", "F5",
                                                                  "F6", "F7", "F8", "F9", "F10"};
  for (std::size_t i = 0; i < kFunctionKeys.size(); ++i) {
    if (code == kFunctionKeys[i])
      return Shared(
          One(Press(static_cast<KeyKind>(static_cast<int>(KeyKind::F1) + static_cast<int>(i))),
              e.ctrl));
  }

  // The keypad by place. With Alt held its digits build the Alt code, whatever NumLock; without,
  // NumLock decides, and the key typed tells it (a digit, or the key printed under it).
  const bool isPeriod = code == "NumpadDecimal";
  if ((code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9') ||
      isPeriod) {
    const int digit = isPeriod ? -1 : code[6] - '0';
    const bool numLock = Printable(e.key);
    if (e.alt && !isPeriod) return One(Press(KeyKind::Keypad, static_cast<char>(digit)), e.ctrl);
    if (!numLock) {
      static constexpr std::array<KeyKind, 10> kNavigation{
          KeyKind::Insert, KeyKind::End,   KeyKind::Down, KeyKind::PageDown, KeyKind::Left,
          KeyKind::Char,   KeyKind::Right, KeyKind::Home, KeyKind::Up,       KeyKind::PageUp};
      if (isPeriod) return One(Press(KeyKind::Delete), e.ctrl);
      // The centre key has no meaning of its own.
      if (digit == 5) return One(Plain(KeyAction::Kind::KeyDown), e.ctrl);
      return One(Press(kNavigation[static_cast<std::size_t>(digit)]), e.ctrl);
    }
    if (isPeriod) return One(Press(KeyKind::Char, e.key[0]), e.ctrl);
    return One(Press(KeyKind::Keypad, static_cast<char>(digit)), e.ctrl);
  }

  struct Named {
    std::string_view code;
    KeyKind kind;
  };
  static constexpr std::array<Named, 16> kNamed{{
      {"ArrowUp", KeyKind::Up},
      {"ArrowDown", KeyKind::Down},
      {"ArrowLeft", KeyKind::Left},
      {"ArrowRight", KeyKind::Right},
      {"Home", KeyKind::Home},
      {"End", KeyKind::End},
      {"PageUp", KeyKind::PageUp},
      {"PageDown", KeyKind::PageDown},
      {"Insert", KeyKind::Insert},
      {"Delete", KeyKind::Delete},
      {"Enter", KeyKind::Enter},
      {"NumpadEnter", KeyKind::Enter},
      {"Escape", KeyKind::Escape},
      {"Backspace", KeyKind::Backspace},
      {"Tab", KeyKind::Tab},
      {"Space", KeyKind::Space},
  }};
  for (const Named& named : kNamed) {
    if (code == named.code) return One(Press(named.kind), e.ctrl);
  }

  // The keypad's operators, then every key that types a printable character: what it types,
  // case-sensitive (with Alt or Ctrl held a letter's case follows Shift and CapsLock).
  char character = 0;
  if (code == "NumpadDivide") {
    character = '/';
  } else if (code == "NumpadMultiply") {
    character = '*';
  } else if (code == "NumpadSubtract") {
    character = '-';
  } else if (code == "NumpadAdd") {
    character = '+';
  } else if (Printable(e.key)) {
    character = e.key[0];
    if ((e.alt || e.ctrl) && character >= 'A' && character <= 'Z') character += 'a' - 'A';
    if ((e.alt || e.ctrl) && e.shift != e.capsLock && character >= 'a' && character <= 'z')
      character -= 'a' - 'A';
  }
  if (character == 0) return One(Plain(KeyAction::Kind::KeyDown), e.ctrl);
  return One(Press(KeyKind::Char, character), e.ctrl);
}

inline DomKeyResult DomKeyMapper::Up(const DomKeyEvent& e) {
  DomKeyResult out;
  // Releasing the last Alt ends a code typed on the keypad.
  if ((e.code == "AltLeft" || e.code == "AltRight") && e.key != "AltGraph") {
    out.taken = !e.ctrl;
    if (!e.alt && altHeld_) {
      altHeld_ = false;
      out.actions.Add({KeyAction::Kind::Release, {KeyKind::Alt, 0}});
    }
  }
  return out;
}

inline DomKeyResult DomKeyMapper::Blur() {
  DomKeyResult out;
  if (altHeld_) out.actions.Add({KeyAction::Kind::Release, {KeyKind::Alt, 0}});
  altHeld_ = false;
  return out;
}

}  // namespace plonk

#pragma once

// How SDL's keyboard events become the game's keys. Pure and header-only, so that it is tested
// without a display or the SDL library: only SDL's key-code headers are needed (included by
// their SDL2/ path, which needs no include flags).
#include <SDL2/SDL_keycode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "hosts/realtime/key_actions.hpp"
#include "hosts/realtime/key_inbox.hpp"
#include "platform/keyboard.hpp"

namespace plonk {

// Turns SDL key and text events into key actions. Printable characters come from text input
// (so case and layout are right) when neither Alt nor Ctrl is held; the key-down of such a key
// waits for its text so that the key-down and the key enter the queue together.
class KeyMapper {
 public:
  KeyActions KeyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t mod, bool repeat);
  KeyActions KeyUp(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t mod);
  KeyActions Text(std::string_view utf8);
  // Any other event, or the end of a batch of events: a key-down still waiting for its text
  // counts now.
  KeyActions Flush();

 private:
  static KeyAction Press(KeyKind kind, char ch = 0) { return {KeyAction::Kind::Press, {kind, ch}}; }
  static KeyAction Plain(KeyAction::Kind kind) { return {kind, {}}; }

  bool pendingDown_ = false;
  std::uint16_t mod_ = 0;  // the modifiers of the last key event, for the text that follows it
};

// Posts the game's actions to the inbox; returns whether fullscreen is to be toggled.
inline bool PostKeyActions(const KeyActions& actions, KeyInbox& inbox) {
  bool fullscreen = false;
  for (const KeyAction& action : actions.View()) {
    if (action.kind == KeyAction::Kind::Fullscreen) fullscreen = !fullscreen;
  }
  inbox.Post(actions.View());
  return fullscreen;
}

inline KeyActions KeyMapper::Flush() {
  KeyActions out;
  if (pendingDown_) out.Add(Plain(KeyAction::Kind::KeyDown));
  pendingDown_ = false;
  return out;
}

inline KeyActions KeyMapper::KeyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t mod,
                                     bool repeat) {
  KeyActions out = Flush();
  mod_ = mod;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;

  // Modifiers by key code, as SDL itself counts them (AltGr is SDLK_MODE, not Alt).
  switch (keycode) {
    case SDLK_LALT:
    case SDLK_RALT:
      out.Add(Press(KeyKind::Alt));
      return out;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      out.Add(Press(KeyKind::Shift));
      return out;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      out.Add(Press(KeyKind::Ctrl));
      return out;
    default:
      break;
  }

  if (scancode == SDL_SCANCODE_F11 ||
      (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_RETURN2 ||
               scancode == SDL_SCANCODE_KP_ENTER))) {
    if (!repeat) out.Add(Plain(KeyAction::Kind::Fullscreen));
    return out;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    out.Add(
        Press(static_cast<KeyKind>(static_cast<int>(KeyKind::F1) + (scancode - SDL_SCANCODE_F1))));
    return out;
  }

  // The keypad is read by position: with NumLock off its digits are the arrows and the rest.
  if ((scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
      scancode == SDL_SCANCODE_KP_PERIOD) {
    const bool isPeriod = scancode == SDL_SCANCODE_KP_PERIOD;
    const int digit =
        isPeriod ? -1 : (scancode == SDL_SCANCODE_KP_0 ? 0 : scancode - SDL_SCANCODE_KP_1 + 1);
    if (alt && !isPeriod) {
      out.Add(Press(KeyKind::Keypad, static_cast<char>(digit)));
    } else if (!numLock) {
      static constexpr std::array<KeyKind, 10> kNavigation{
          KeyKind::Insert, KeyKind::End,   KeyKind::Down, KeyKind::PageDown, KeyKind::Left,
          KeyKind::Char,   KeyKind::Right, KeyKind::Home, KeyKind::Up,       KeyKind::PageUp};
      if (isPeriod) {
        out.Add(Press(KeyKind::Delete));
      } else if (digit == 5) {
        out.Add(Plain(KeyAction::Kind::KeyDown));  // the centre key has no meaning of its own
      } else {
        out.Add(Press(kNavigation[static_cast<std::size_t>(digit)]));
      }
    } else if (alt || ctrl) {
      out.Add(isPeriod ? Press(KeyKind::Char, '.')
                       : Press(KeyKind::Keypad, static_cast<char>(digit)));
    } else {
      pendingDown_ = true;  // the digit comes as text
    }
    return out;
  }

  switch (scancode) {
    case SDL_SCANCODE_UP:
      out.Add(Press(KeyKind::Up));
      return out;
    case SDL_SCANCODE_DOWN:
      out.Add(Press(KeyKind::Down));
      return out;
    case SDL_SCANCODE_LEFT:
      out.Add(Press(KeyKind::Left));
      return out;
    case SDL_SCANCODE_RIGHT:
      out.Add(Press(KeyKind::Right));
      return out;
    case SDL_SCANCODE_HOME:
      out.Add(Press(KeyKind::Home));
      return out;
    case SDL_SCANCODE_END:
      out.Add(Press(KeyKind::End));
      return out;
    case SDL_SCANCODE_PAGEUP:
      out.Add(Press(KeyKind::PageUp));
      return out;
    case SDL_SCANCODE_PAGEDOWN:
      out.Add(Press(KeyKind::PageDown));
      return out;
    case SDL_SCANCODE_INSERT:
      out.Add(Press(KeyKind::Insert));
      return out;
    case SDL_SCANCODE_DELETE:
      out.Add(Press(KeyKind::Delete));
      return out;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      out.Add(Press(KeyKind::Enter));
      return out;
    case SDL_SCANCODE_ESCAPE:
      out.Add(Press(KeyKind::Escape));
      return out;
    case SDL_SCANCODE_BACKSPACE:
      out.Add(Press(KeyKind::Backspace));
      return out;
    case SDL_SCANCODE_TAB:
      out.Add(Press(KeyKind::Tab));
      return out;
    case SDL_SCANCODE_SPACE:
      out.Add(Press(KeyKind::Space));
      return out;
    default:
      break;
  }

  // The keypad's operators, then every key that types a character.
  char character = 0;
  switch (scancode) {
    case SDL_SCANCODE_KP_DIVIDE:
      character = '/';
      break;
    case SDL_SCANCODE_KP_MULTIPLY:
      character = '*';
      break;
    case SDL_SCANCODE_KP_MINUS:
      character = '-';
      break;
    case SDL_SCANCODE_KP_PLUS:
      character = '+';
      break;
    default:
      if (keycode >= 33 && keycode <= 126) character = static_cast<char>(keycode);
      break;
  }
  const bool typesText = character != 0 || (keycode >= 128 && (keycode & SDLK_SCANCODE_MASK) == 0);
  if (!typesText) {
    out.Add(Plain(KeyAction::Kind::KeyDown));
  } else if (!alt && !ctrl) {
    pendingDown_ = true;
  } else if (character != 0) {
    // Text input is not used with Alt or Ctrl held: the key gives its plain character.
    const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
    if (upper && character >= 'a' && character <= 'z')
      character = static_cast<char>(character - 'a' + 'A');
    out.Add(Press(KeyKind::Char, character));
  } else {
    out.Add(Plain(KeyAction::Kind::KeyDown));
  }
  return out;
}

inline KeyActions KeyMapper::KeyUp(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t mod) {
  (void)scancode;
  KeyActions out = Flush();
  mod_ = mod;
  // Releasing the last Alt ends a code typed on the keypad.
  if ((keycode == SDLK_LALT || keycode == SDLK_RALT) && (mod & KMOD_ALT) == 0) {
    out.Add({KeyAction::Kind::Release, {KeyKind::Alt, 0}});
  }
  return out;
}

inline KeyActions KeyMapper::Text(std::string_view utf8) {
  KeyActions out;
  if ((mod_ & (KMOD_ALT | KMOD_CTRL)) == 0) {
    for (const char c : utf8) {
      // Printable ASCII only: Space comes from its key, other characters have no code here.
      if (c < 33 || c > 126) continue;
      if (pendingDown_) {
        out.Add(Press(KeyKind::Char, c));
        pendingDown_ = false;
      } else {
        // Text with no key of its own (an input method's): a press, so that a recording
        // holds it as a key.
        out.Add(Press(KeyKind::Char, c));
      }
    }
  }
  KeyActions rest = Flush();
  for (const KeyAction& action : rest.View())
    out.Add(action);
  return out;
}

}  // namespace plonk

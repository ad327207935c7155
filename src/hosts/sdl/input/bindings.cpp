/*
 * Turns SDL key codes and controller buttons into game or window actions according to the player's
 * bindings. The bindings are the defaults with the settings laid over them, and each binder
 * compares them with the defaults once, when constructed. KeyBinder lists just the keys whose
 * meaning differs and leaves the others to its caller, while ButtonBinder fills a table that
 * translates a rebound button into the default button of its control where there is one. Key
 * events have an order to keep: KeyDown decides whether the text that follows it is dropped, so
 * Text must come after it.
 */
#include "hosts/sdl/input/bindings.hpp"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>

namespace plonk {

namespace {

std::size_t Index(Control control) {
  return static_cast<std::size_t>(control);
}

template <typename T>
bool Holds(const std::vector<T>& list, T item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
bool BoundAnywhere(const std::array<std::vector<T>, kControls>& lists, T item) {
  return std::any_of(lists.begin(), lists.end(),
                     [&](const std::vector<T>& list) { return Holds(list, item); });
}

}  // namespace

// Controls without a pad line, such as Restart and Fullscreen, keep an empty button list.
// ButtonBinder depends on which controls have one.
Bindings Bindings::Defaults() {
  Bindings b;
  const auto keys = [&](Control c, std::vector<SDL_Keycode> list) { b.keys[Index(c)] = list; };
  const auto pad = [&](Control c, std::vector<SDL_GameControllerButton> list) {
    b.buttons[Index(c)] = list;
  };
  keys(Control::Left, {SDLK_LEFT});
  keys(Control::Right, {SDLK_RIGHT});
  keys(Control::Up, {SDLK_UP});
  keys(Control::Enter, {SDLK_RETURN, SDLK_KP_ENTER});
  keys(Control::Down, {SDLK_DOWN});
  keys(Control::Sound, {SDLK_s});
  keys(Control::Help, {SDLK_h});
  keys(Control::Restart, {SDLK_BACKSPACE});
  keys(Control::Leave, {SDLK_ESCAPE});
  keys(Control::Fullscreen, {SDLK_F11});
  keys(Control::Screenshot, {SDLK_F12});
  keys(Control::VolumeDown, {SDLK_F9});
  keys(Control::VolumeUp, {SDLK_F10});
  keys(Control::Clip, {SDLK_F8});
  pad(Control::Left, {SDL_CONTROLLER_BUTTON_DPAD_LEFT});
  pad(Control::Right, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT});
  // The order counts: ButtonBinder takes the first button of the list to stand for the control, so
  // a button newly bound to Up acts as A.
  pad(Control::Up, {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_DPAD_UP});
  pad(Control::Enter, {SDL_CONTROLLER_BUTTON_B});
  pad(Control::Down, {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_DPAD_DOWN});
  pad(Control::Sound, {SDL_CONTROLLER_BUTTON_Y});
  pad(Control::Help, {SDL_CONTROLLER_BUTTON_START});
  pad(Control::Leave, {SDL_CONTROLLER_BUTTON_BACK});
  return b;
}

// A list in the settings replaces the default one whole and is not added to it. A list that is
// present but empty therefore unbinds the control, while an absent one keeps the default.
Bindings Bindings::Of(const ControlBindings& settings) {
  Bindings b = Defaults();
  for (std::size_t i = 0; i < kControls; ++i) {
    if (settings.keys[i]) {
      b.keys[i].clear();
      for (const int key : *settings.keys[i])
        b.keys[i].push_back(static_cast<SDL_Keycode>(key));
    }
    if (settings.buttons[i]) {
      b.buttons[i].clear();
      for (const int button : *settings.buttons[i])
        b.buttons[i].push_back(static_cast<SDL_GameControllerButton>(button));
    }
  }
  return b;
}

namespace {

class SdlControlNames final : public ControlNames {
 public:
  std::optional<int> KeyNamed(std::string_view name) const override {
    // The qualification reaches the free function; the bare name would find this member.
    const auto key = plonk::KeyNamed(name);
    return key ? std::optional<int>(static_cast<int>(*key)) : std::nullopt;
  }
  std::string KeyName(int key) const override {
    return plonk::KeyName(static_cast<SDL_Keycode>(key));
  }
  std::optional<int> ButtonNamed(std::string_view name) const override {
    const auto button = plonk::ButtonNamed(name);
    return button ? std::optional<int>(static_cast<int>(*button)) : std::nullopt;
  }
  std::string ButtonName(int button) const override {
    return plonk::ButtonName(static_cast<SDL_GameControllerButton>(button));
  }
  std::vector<int> DefaultKeys(Control control) const override {
    const auto& list = defaults_.keys[Index(control)];
    return {list.begin(), list.end()};
  }
  std::vector<int> DefaultButtons(Control control) const override {
    const auto& list = defaults_.buttons[Index(control)];
    return {list.begin(), list.end()};
  }

 private:
  Bindings defaults_ = Bindings::Defaults();
};

}  // namespace

const ControlNames& SdlControlNames() {
  // The keyword class selects the type, since this function has the same name. The object is built
  // on the first call and lives until the program ends, so the reference stays good.
  static const class SdlControlNames names;
  return names;
}

std::optional<SDL_Keycode> KeyNamed(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // SDL's lookup works from its own tables: it needs no display.
  const SDL_Keycode key = SDL_GetKeyFromName(std::string(name).c_str());
  if (key == SDLK_UNKNOWN) return std::nullopt;
  return key;
}

// The string is a copy, because SDL may reuse its buffer at the next call.
std::string KeyName(SDL_Keycode key) {
  return SDL_GetKeyName(key);
}

std::optional<SDL_GameControllerButton> ButtonNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(lower.c_str());
  if (button == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
  return button;
}

// SDL gives null for a button it has no name for, and a std::string must not be built from null.
std::string ButtonName(SDL_GameControllerButton button) {
  const char* name = SDL_GameControllerGetStringForButton(button);
  return name != nullptr ? name : "";
}

KeyBinder::KeyBinder(const Bindings& bindings) {
  const Bindings defaults = Bindings::Defaults();
  // A default key bound to nothing now is a key like any other: a bare key-down.
  for (const auto& list : defaults.keys) {
    // With Sound moved from S to M, S is bound nowhere and gets a KeyDown entry with an empty key,
    // so it no longer switches the sound.
    for (const SDL_Keycode key : list) {
      if (!BoundAnywhere(bindings.keys, key))
        taken_.push_back({key, {BoundAction::Kind::Game, {KeyAction::Kind::KeyDown, {}}}});
    }
  }
  for (std::size_t i = 0; i < kControls; ++i) {
    const auto control = static_cast<Control>(i);
    const std::optional<Key> game = GameKeyOf(control);
    for (const SDL_Keycode key : bindings.keys[i]) {
      // The window's actions are always taken here; a game key only where it moved.
      if (game && Holds(defaults.keys[i], key)) continue;
      // In the same example M gets a Press of Sound's game key. If a key has several entries,
      // KeyDown finds the first, so the earlier control wins.
      BoundAction action;
      if (game) {
        action.game = {KeyAction::Kind::Press, *game};
      } else {
        action.kind = BoundAction::Kind::Window;
        action.window = control;
      }
      taken_.push_back({key, action});
    }
  }
}

std::optional<BoundAction> KeyBinder::KeyDown(SDL_Keycode key, std::uint16_t mod) {
  // Cleared on every key-down, so that a taken key which produced no text can't swallow the text
  // of the next key.
  dropText_ = false;
  // Combinations with either Alt are never rebound.
  if ((mod & KMOD_ALT) != 0) return std::nullopt;
  for (const Taken& taken : taken_) {
    if (taken.key == key) {
      // Without this, M bound to Sound would do its action and then also type an m.
      dropText_ = true;
      return taken.action;
    }
  }
  return std::nullopt;
}

// Applies KeyDown's Alt rule but leaves dropText_ alone, so asking between a key-down and its text
// changes nothing.
bool KeyBinder::ForTheWindow(SDL_Keycode key, std::uint16_t mod) const {
  if ((mod & KMOD_ALT) != 0) return false;
  return std::any_of(taken_.begin(), taken_.end(), [&](const Taken& taken) {
    return taken.key == key && taken.action.kind == BoundAction::Kind::Window;
  });
}

std::string KeyBinder::Text(std::string_view utf8) {
  // One key's text comes as one event, right after its key-down.
  if (dropText_) {
    dropText_ = false;
    return {};
  }
  return std::string(utf8);
}

ButtonBinder::ButtonBinder(const Bindings& bindings) {
  // Each button starts out as itself, so entries not touched below pass through unchanged.
  for (std::size_t b = 0; b < table_.size(); ++b)
    table_[b].button = static_cast<SDL_GameControllerButton>(b);
  const Bindings defaults = Bindings::Defaults();
  // A default button bound to nothing now does what any other button does.
  for (const auto& list : defaults.buttons) {
    for (const SDL_GameControllerButton button : list) {
      // The left shoulder can stand for any other button because no control has it by default.
      if (!BoundAnywhere(bindings.buttons, button))
        table_[static_cast<std::size_t>(button)].button = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    }
  }
  for (std::size_t i = 0; i < kControls; ++i) {
    const auto control = static_cast<Control>(i);
    for (const SDL_GameControllerButton button : bindings.buttons[i]) {
      // Button numbers come from the settings as plain integers, and SDL's invalid button is -1,
      // so the range is checked before indexing.
      if (button < 0 || static_cast<std::size_t>(button) >= table_.size()) continue;
      if (Holds(defaults.buttons[i], button)) continue;
      Result& result = table_[static_cast<std::size_t>(button)];
      // Clears what an earlier control may have written: when two controls move onto one button,
      // the later one wins whole.
      result = {};
      // The button the pad mapper knows for the control, so that Left and Right stay held
      // directions with their repeats.
      switch (control) {
        case Control::Left:
          result.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
          break;
        case Control::Right:
          result.button = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
          break;
        case Control::Up:
        case Control::Enter:
        case Control::Down:
        case Control::Sound:
        case Control::Help:
        case Control::Leave:
          // Defaults gives each of these six controls at least one button, which front() needs.
          // Help moved to another button makes that button act as Start.
          result.button = defaults.buttons[i].front();
          break;
        // Restart has no default button to borrow, so the result carries its game key directly.
        // This relies on GameKeyOf having a key for it.
        case Control::Restart:
          result.kind = Result::Kind::Game;
          result.key = *GameKeyOf(control);
          break;
        default:
          result.kind = Result::Kind::Window;
          result.window = control;
          break;
      }
    }
  }
}

// A number outside the table gives a default-constructed Result.
ButtonBinder::Result ButtonBinder::Translate(SDL_GameControllerButton button) const {
  if (button < 0 || static_cast<std::size_t>(button) >= table_.size()) return {};
  return table_[static_cast<std::size_t>(button)];
}

}  // namespace plonk

#pragma once

// Which keys and pad buttons stand for the game's keys and the window's own actions. The
// bindings sit in front of the key and pad mappers: a key or button bound as it is by default
// goes through the mappers unchanged, so that with no settings nothing differs; only a key bound
// elsewhere, or left unbound, is taken here. The game (and so a recording) always gets its own
// keys, whatever the player pressed.
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/realtime/key_actions.hpp"
#include "platform/keyboard.hpp"
#include "settings/controls.hpp"

namespace plonk {

struct Bindings {
  std::array<std::vector<SDL_Keycode>, kControls> keys;
  std::array<std::vector<SDL_GameControllerButton>, kControls> buttons;
  // Today's keys and buttons.
  static Bindings Defaults();
  // The settings' bindings, the defaults where they give none.
  static Bindings Of(const ControlBindings& settings);
};

// SDL's names for the settings: the key and button names below, and the defaults.
const ControlNames& SdlControlNames();

// SDL's names ("Left", "Keypad Enter", "Space", "Q"; "a", "dpleft", "leftshoulder"), any case.
std::optional<SDL_Keycode> KeyNamed(std::string_view name);
std::string KeyName(SDL_Keycode key);
std::optional<SDL_GameControllerButton> ButtonNamed(std::string_view name);
std::string ButtonName(SDL_GameControllerButton button);

// What a taken key or button does.
struct BoundAction {
  enum class Kind : std::uint8_t {
    Game,    // the game's key (a Press, or a bare key-down when unbound)
    Window,  // fullscreen, screenshot, volume, clip
  };
  Kind kind = Kind::Game;
  KeyAction game{};
  Control window = Control::Fullscreen;
};

// The keyboard's bindings.
class KeyBinder {
 public:
  KeyBinder() : KeyBinder(Bindings::Defaults()) {}
  explicit KeyBinder(const Bindings& bindings);

  // A key-down: what it does when the bindings take it, nothing when the key mapper's own
  // meaning holds. With Alt held every key keeps its own meaning (the keypad codes, Alt+Enter).
  std::optional<BoundAction> KeyDown(SDL_Keycode key, std::uint16_t mod);
  // Whether the key-down is bound to one of the window's own actions.
  bool ForTheWindow(SDL_Keycode key, std::uint16_t mod) const;
  // The text of a key-down: the character of a key taken here is dropped, so that it does not
  // also reach the game as what it types.
  std::string Text(std::string_view utf8);

 private:
  struct Taken {
    SDL_Keycode key;
    BoundAction action;
  };
  std::vector<Taken> taken_;
  bool dropText_ = false;
};

// The pad's bindings: a button becomes the button the pad mapper knows for its control (so that a
// button bound to Left is held and repeats like the d-pad), or a game key or window action.
class ButtonBinder {
 public:
  ButtonBinder() : ButtonBinder(Bindings::Defaults()) {}
  explicit ButtonBinder(const Bindings& bindings);

  struct Result {
    enum class Kind : std::uint8_t { Button, Game, Window } kind = Kind::Button;
    SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
    Key key{};
    Control window = Control::Fullscreen;
  };
  Result Translate(SDL_GameControllerButton button) const;

 private:
  std::array<Result, SDL_CONTROLLER_BUTTON_MAX> table_{};
};

}  // namespace plonk

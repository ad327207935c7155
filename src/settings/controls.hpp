#pragma once

// What the settings bind keys and pad buttons to, and the bindings as the settings hold them:
// codes that the host's ControlNames names (SDL's key codes and buttons in the SDL host).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"

namespace plonk {

// What a key or button can be bound to, in the order the settings list them.
enum class Control : std::uint8_t {
  Left,
  Right,
  Up,
  Enter,
  Down,
  Sound,
  Help,
  Restart,
  Leave,
  Fullscreen,
  Screenshot,
  VolumeDown,
  VolumeUp,
  Clip,
};
inline constexpr std::size_t kControls = 14;

// The name in the settings ("Left", "s", "volume_up"); ControlNamed ignores case.
std::string_view ControlName(Control control);
std::optional<Control> ControlNamed(std::string_view name);
// The game's key for a game control; window controls (fullscreen on) have none.
std::optional<Key> GameKeyOf(Control control);

// Each control's keys and buttons, as codes of the host's; none: the host's defaults.
struct ControlBindings {
  std::array<std::optional<std::vector<int>>, kControls> keys;
  std::array<std::optional<std::vector<int>>, kControls> buttons;
};

// The host's names for its key and button codes, and its defaults.
class ControlNames {
 public:
  virtual ~ControlNames() = default;
  virtual std::optional<int> KeyNamed(std::string_view name) const = 0;
  virtual std::string KeyName(int key) const = 0;
  virtual std::optional<int> ButtonNamed(std::string_view name) const = 0;
  virtual std::string ButtonName(int button) const = 0;
  virtual std::vector<int> DefaultKeys(Control control) const = 0;
  virtual std::vector<int> DefaultButtons(Control control) const = 0;
};

}  // namespace plonk

/*
 * Maps a script event's type to the virtual host's and copies its data across; types other than
 * the four key ones give nullopt.
 */
#include "hosts/virtual/script_input.hpp"

namespace plonk {

std::optional<InputEvent> InputOf(const ScriptEvent& event) {
  using Type = ScriptEvent::Type;
  // Key and code are both copied; VirtualHost::ApplyInput reads whichever the type needs.
  InputEvent input;
  input.period = event.period;
  input.key = event.key;
  input.code = event.code;
  switch (event.type) {
    case Type::Key:
      input.type = InputEvent::Type::Press;
      return input;
    case Type::Down:
      input.type = InputEvent::Type::Down;
      return input;
    case Type::Up:
      input.type = InputEvent::Type::Up;
      return input;
    case Type::Alt:
      input.type = InputEvent::Type::AltCode;
      return input;
    default:
      return std::nullopt;
  }
}

}  // namespace plonk

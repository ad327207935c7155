#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.hpp"

namespace plonk {

// Parses a key name of the runner's scripts ("Left", "F10", "KP7", "Space", "a", "#"...).
std::optional<Key> ParseKeyName(std::string_view name);

// The inverse: the name a script gives the key, or nothing for a key no name stands for (a
// character outside printable ASCII, and '#', which would start a comment). ParseKeyName of the
// name gives the key back.
std::optional<std::string_view> KeyName(Key key);

}  // namespace plonk

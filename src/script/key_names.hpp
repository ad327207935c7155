#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.hpp"

namespace plonk {

// Parses a key name of the runner's scripts ("Left", "F10", "KP7", "Space", "a", "#"...).
std::optional<Key> ParseKeyName(std::string_view name);

}  // namespace plonk

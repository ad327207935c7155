#pragma once

#include <optional>

#include "hosts/virtual/virtual_host.hpp"
#include "script/script.hpp"

namespace plonk {

// The key event a script line hands the virtual host; none for the lines that are not keys.
std::optional<InputEvent> InputOf(const ScriptEvent& event);

}  // namespace plonk

#pragma once

#include "hosts/sdl/session/sdl_program.hpp"

namespace plonk {

// The window's icon: the desktop icon (data/plonk.png, which tools/make_icon.py renders from
// the game's own warp icon), built into the program so that nothing is read from disk. An
// empty icon when it cannot be decoded.
WindowIcon GameIcon();

}  // namespace plonk

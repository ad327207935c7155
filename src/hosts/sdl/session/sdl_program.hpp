#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/sdl/session/options.hpp"

namespace plonk {

class Platform;

// The window's icon: size x size pixels, RGBA bytes row by row.
struct WindowIcon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// Runs a game in the real window: SDL events and presentation on this thread, the game on a
// thread of its own, the sound in SDL's audio callback. Returns the exit code: 0 when the game
// ended (EndProgram, or the window was closed), 1 after a fatal error or with no window, 2 when
// the recording cannot be written (the message is on standard error).
int RunSdlProgram(const ProgramOptions& options, const WindowIcon& icon,
                  const std::function<void(Platform&)>& game);

}  // namespace plonk

#pragma once

#include <functional>

namespace plonk {

class Platform;

// Runs a game in the real window: SDL events and presentation on this thread, the game on a
// thread of its own, the sound in SDL's audio callback. Returns the exit code: 0 when the game
// ended (EndProgram, or the window was closed), 1 after a fatal error or with no window (the
// message is on standard error).
int RunSdlProgram(const std::function<void(Platform&)>& game);

}  // namespace plonk

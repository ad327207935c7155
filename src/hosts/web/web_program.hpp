#pragma once

#include <functional>

namespace plonk {

class Platform;

// Runs a game in the page: the game on the page's thread, suspended at each wait; the page's
// script (web/page.js) draws the canvas at each animation frame, feeds the keys and pulls the
// sound through the functions this file exports. Returns only if the game returns.
void RunWebProgram(const std::function<void(Platform&)>& game);

}  // namespace plonk

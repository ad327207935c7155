#pragma once

#include "game/game_state.hpp"

namespace plonk {

// The program's entry: screen, run-wide values, title, then stage after stage. Never returns
// normally; the run ends by EndProgram (ProgramEnded).
void StartProgram(Game& g);

}  // namespace plonk

#pragma once

#include <string>

#include "game/game_state.hpp"

namespace plonk {

// Every GameState field under its own name, in the record's order, as one JSON object:
// integers and singles as numbers (singles with 9 significant digits, so they read back
// exactly), bricks as an array, key as an array of its bytes, the icons as lowercase hex.
std::string GameStateJson(const GameState& state);

}  // namespace plonk

#pragma once

#include "game/game_state.hpp"

namespace plonk {

// Burns away the lowest standing brick of the paddle's column (one laser shot).
void FireLaser(Game& g);
// Flies the missile icon up the paddle's column and blows away one or two bricks.
void FireMissile(Game& g);

}  // namespace plonk

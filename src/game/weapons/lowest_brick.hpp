#pragma once

#include <cstdint>

#include "game/game_state.hpp"

namespace plonk {

// The column under the paddle's centre, as the paddle reckons it: 1 for paddleX 0..23 up to
// 6 for 216..240.
std::int16_t PaddleColumn(const GameState& s);

// The lowest standing brick of column: rows are tried from the bottom up. Returns its index and
// sets brickY just below it (66, 57, 48 or 39), or returns 0 and sets brickY to noneY.
std::int16_t LowestStandingBrick(GameState& s, std::int16_t column, float noneY);

}  // namespace plonk

#pragma once

#include <cstdint>

#include "game/game_state.hpp"

namespace plonk {

// Blanks the field below the prize strip, x 24..311, y 24..191.
void ClearField(Game& g);
// The grey frame and the status panel (lasers, missiles, level, lives) from GameState.
void DrawFrame(Game& g);
// Repaints all 24 brick places from bricks: standing bricks drawn, gone ones blanked.
void DrawWall(Game& g);
// DrawWall with a tone of 1 tick before each standing brick.
void BuildWall(Game& g);
// Blanks the paddle where it stands (48 x 12 pixels).
void ErasePaddle(Game& g);
// Blanks the paddle, adds delta to paddleX and draws it there; 0 only redraws it.
void MovePaddle(Game& g, std::int16_t delta);

}  // namespace plonk

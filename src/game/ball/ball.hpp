#pragma once

#include <cstdint>

#include "game/game_state.hpp"

namespace plonk {

// The ball is stuck when its heading leaves -180..180 (Down, or autoplay, serves it again).
bool BallStuck(const GameState& s);
// Erases the ball and puts a new one at rest at (162, 150) with a random upward heading.
void ServeBall(Game& g);
// One ball step: autoplay, the Down key, walls, bricks, paddle, loss line, pacing tone, move.
void StepBall(Game& g);
// The bounce chirp, then the heading mirrored for side -1 (left wall), 1 (right wall),
// 0 (underside of a brick) or 2 (paddle).
void Bounce(Game& g, std::int16_t side);
// Bounces the ball off the paddle or loses it.
void CheckPaddle(Game& g);
// Knocks out the lowest standing brick of the ball's column, or wins the level through an
// empty column.
void CheckBricks(Game& g);
// One spare ball less, a new serve, the paddle back under the serve point, the rumble, a wait.
void LoseBall(Game& g);
// Autoplay: the paddle under the ball, stuck balls served, shots near the wall.
void AutoSteer(Game& g);
void AutoFire(Game& g);

}  // namespace plonk

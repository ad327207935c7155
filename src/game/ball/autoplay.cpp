#include "game/ball/ball.hpp"
#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"
#include "game/weapons/weapons.hpp"

namespace plonk {

void AutoSteer(Game& g) {
  GameState& s = g.state;
  // The step that puts the paddle's centre under the ball; a target off the range stays put.
  int step = RoundToInteger(s.ballX) - s.paddleX - 48;
  if (s.paddleX + step < 0) step = 0;
  if (s.paddleX + step > 240) step = 0;
  MovePaddle(g, static_cast<std::int16_t>(step));
  if (BallStuck(s)) ServeBall(g);
  if (s.ballY <= 76) AutoFire(g);
}

void AutoFire(Game& g) {
  const GameState& s = g.state;
  if (s.lasers > 0) {
    FireLaser(g);
  } else if (s.missiles > 0) {
    FireMissile(g);
  }
}

}  // namespace plonk

#include "game/ball/ball.hpp"
#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"

namespace plonk {

void CheckPaddle(Game& g) {
  const GameState& s = g.state;
  // The paddle covers paddleX + 24..71 on the screen; a centre one pixel right of it still hits.
  if (s.ballX >= s.paddleX + 24 && s.ballX <= s.paddleX + 72) {
    Bounce(g, 2);
  } else {
    LoseBall(g);
  }
}

void CheckBricks(Game& g) {
  GameState& s = g.state;
  Platform& io = g.io;

  s.column = RoundToInteger(Truncate((double(s.ballX) - 24) / 48) + 1);
  if (s.column < 1) s.column = 1;
  if (s.column > 6) s.column = 6;

  // The lowest standing brick of the column, bottom row first.
  int target = 0;
  if (s.bricks[s.column + 18] == 1) {
    target = s.column + 18;
    s.brickY = 66;
  } else if (s.bricks[s.column + 12] == 1) {
    target = s.column + 12;
    s.brickY = 57;
  } else if (s.bricks[s.column + 6] == 1) {
    target = s.column + 6;
    s.brickY = 48;
  } else if (s.bricks[s.column] == 1) {
    target = s.column;
    s.brickY = 39;
  }

  if (target == 0) {
    // An empty column: the ball has come through the wall once it reaches its top.
    s.brickY = 30;
    if (s.ballY <= double(s.ballSpeed) + 30) CompleteLevel(g);
    if (s.stageCleared == 1) ServeBall(g);
    return;
  }
  if (!(s.ballY < double(s.brickY) + 4 + double(s.ballSpeed))) return;

  Bounce(g, 0);

  // Sweep the brick away from its middle outward. The lines sit one pixel right of the brick;
  // the frame and wall repaints below put that right.
  const int offset = s.soundOn == 1 ? 0 : 20000;
  const double top = double(s.brickY) - 9;
  const double bottom = double(s.brickY) - 1;
  for (int i = 24; i >= 1; --i) {
    const int rightX = 48 * s.column + 25 - i;
    io.DrawLine(rightX, top, rightX, bottom, 0);
    io.PlayTone(10000 - i + offset, 0.1);
    const int leftX = 48 * s.column + i - 24;
    io.DrawLine(leftX, top, leftX, bottom, 0);
    io.PlayTone(22337, 0.05);
  }

  s.bricks[target] = 0;
  DrawFrame(g);
  s.ballSpeed = static_cast<float>(double(s.ballSpeed) + 0.4);
  DrawWall(g);
}

}  // namespace plonk

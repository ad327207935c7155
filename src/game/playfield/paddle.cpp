#include "game/playfield/playfield.hpp"

namespace plonk {

void ErasePaddle(Game& g) {
  const GameState& s = g.state;
  g.io.FillBox(s.fieldLeft + s.paddleX, 180, s.fieldLeft + s.paddleX + 47, 191, 0);
}

void MovePaddle(Game& g, std::int16_t delta) {
  GameState& s = g.state;
  Platform& io = g.io;
  // The face leans by the column under the paddle before the move: 5 at the far left, 0 at
  // the far right.
  s.column = RoundToInteger(Truncate((s.fieldLeft + s.paddleX) / 48.0) + 1);
  const int shift = 6 - s.column;
  ErasePaddle(g);
  s.paddleX = static_cast<std::int16_t>(s.paddleX + delta);
  const int d = s.fieldLeft + s.paddleX;
  io.DrawBox(d + shift, 180, d + shift + 42, 188, 2);
  io.DrawLine(d + shift, 188, d, 191, 2);
  io.DrawLine(d + shift + 42, 188, d + 47, 191, 2);
  io.DrawBox(d, 182, d + 47, 191, 10);
  io.DrawLine(d + shift, 180, d + shift + 42, 180, 4);
  io.DrawLine(d + 1, 181, d + 46, 181, 12);
}

}  // namespace plonk

#include "game/ball/ball.hpp"
#include "game/playfield/playfield.hpp"

namespace plonk {

void LoseBall(Game& g) {
  GameState& s = g.state;
  Platform& io = g.io;
  s.lives = static_cast<float>(double(s.lives) - 1);
  ServeBall(g);
  ErasePaddle(g);
  // Back under the serve point (x 162).
  s.paddleX = 114;
  MovePaddle(g, 0);

  // The falling rumble; with the sound off it lies at 29990..30000 Hz and takes as long.
  const int offset = s.soundOn == 1 ? 0 : 29953;
  io.PlayTone(47 + offset, 9);
  for (int i = 47; i >= 37; --i)
    io.PlayTone(i + offset, 0.1);
  DrawFrame(g);
  io.PlayTone(37 + offset, 9);

  // The key that ends the wait stays queued for the play loop.
  if (s.autoplay == 1) {
    io.Pause(2);
  } else {
    io.Pause(0);
  }
}

}  // namespace plonk

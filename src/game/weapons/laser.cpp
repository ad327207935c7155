#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"
#include "game/weapons/lowest_brick.hpp"
#include "game/weapons/weapons.hpp"
#include "platform/convert.hpp"

namespace plonk {

void FireLaser(Game& g) {
  GameState& s = g.state;
  s.column = PaddleColumn(s);
  const std::int16_t target = LowestStandingBrick(s, s.column, 7);
  if (target == 0) return;  // nothing to burn: the shot is not spent

  // With the sound off every tone moves up out of hearing; the top one lands on 30000 Hz.
  const int pitchOffset = s.soundOn != 0 ? 0 : 22300;
  const double beamX = s.paddleX + 48;  // the paddle's centre on the screen

  for (int i = 1; i <= 8; ++i) {
    g.io.DrawLine(beamX, 179, beamX, s.brickY, 12);
    g.io.PlayTone(700 * i + 1400 + pitchOffset, 0.5);
    g.io.DrawLine(beamX, 179, beamX, s.brickY, 0);
    g.io.PlayTone(37 + pitchOffset, 0.1);
  }

  // Burn the brick away from its bottom row up.
  const int left = 48 * s.column - 24;
  const int right = 48 * s.column + 23;
  for (int j = 9; j >= 1; --j) {
    const double y = double(s.brickY) - 10 + j;
    g.io.DrawLine(left, y, right, y, 12);
    g.io.PlayTone(700 * j + 1400 + pitchOffset, 0.2);
    g.io.DrawLine(left, y, right, y, 0);
    g.io.PlayTone(37 + pitchOffset, 0.1);
  }

  s.bricks[target] = 0;
  s.lasers = static_cast<std::int16_t>(s.lasers - 1);
  DrawFrame(g);
}

}  // namespace plonk

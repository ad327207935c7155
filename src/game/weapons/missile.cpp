#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"
#include "game/weapons/lowest_brick.hpp"
#include "game/weapons/weapons.hpp"
#include "platform/convert.hpp"

namespace plonk {
namespace {

// Wipes the brick whose rows end just above belowY from its middle outwards, with falling tones.
void BlastBrick(Game& g, double belowY, int pitchOffset) {
  const int column = g.state.column;
  const double top = belowY - 9;
  const double bottom = belowY - 1;
  for (int k = 24; k >= 1; --k) {
    const int leftX = 48 * column + k - 25;
    g.io.DrawLine(leftX, top, leftX, bottom, 0);
    g.io.PlayTone(70 * k + 140 + pitchOffset, 0.1);
    const int rightX = 48 * column + 24 - k;
    g.io.DrawLine(rightX, top, rightX, bottom, 0);
    g.io.PlayTone(k + 37 + pitchOffset, 0.05);
  }
}

}  // namespace

void FireMissile(Game& g) {
  GameState& s = g.state;
  s.column = PaddleColumn(s);
  const std::int16_t target = LowestStandingBrick(s, s.column, 7);
  if (target == 0) return;  // nothing to hit: the missile is not spent

  const int pitchOffset = s.soundOn != 0 ? 0 : 22300;
  const double iconX = s.paddleX + 40;  // the 16-pixel icon around the paddle's centre
  const int lastY = RoundToInteger(double(s.brickY) - 18);

  // Or then Xor leaves black pixels black, so the missile leaves no trail over the empty field.
  for (int y = 167; y >= lastY; --y) {
    g.io.PasteImage(iconX, y, s.missileIcon, PasteMode::Or);
    g.io.PlayTone(47 + pitchOffset, 0.2);
    g.io.PasteImage(iconX, y, s.missileIcon, PasteMode::Xor);
  }

  g.io.PasteImage(iconX, lastY, s.missileIcon, PasteMode::Or);
  g.io.PlayTone(700 + pitchOffset, 1);
  g.io.PasteImage(iconX, lastY, s.missileIcon, PasteMode::Xor);

  BlastBrick(g, s.brickY, pitchOffset);
  s.bricks[target] = 0;

  // The blast also takes the brick right above the target, when it stands.
  if (target > 6 && s.bricks[target - 6] == 1) {
    BlastBrick(g, double(s.brickY) - 9, pitchOffset);
    s.bricks[target - 6] = 0;
  }

  s.missiles = static_cast<std::int16_t>(s.missiles - 1);
  DrawFrame(g);
}

}  // namespace plonk

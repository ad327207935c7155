#include "game/playfield/playfield.hpp"

namespace plonk {

void ClearField(Game& g) {
  g.io.FillBox(24, 24, 311, 191, 0);
}

void DrawFrame(Game& g) {
  const GameState& s = g.state;
  Platform& io = g.io;

  // The grey border around the screen and around the play area.
  io.DrawBox(0, 0, 319, 199, 21);
  io.DrawBox(1, 1, 318, 198, 24);
  io.FillBox(2, 2, 317, 5, 27);
  io.FillBox(2, 6, 21, 192, 27);
  io.FillBox(313, 6, 317, 192, 27);
  io.FillBox(2, 193, 317, 197, 27);
  io.DrawBox(23, 6, 312, 192, 21);
  io.DrawBox(22, 5, 313, 193, 24);

  // Each panel field gets its ring after the text, whose black cells cover the border.
  if (s.level >= 2) {
    io.SetTextPosition(1, 1);
    io.SetTextColour(12);
    io.PrintNumber(s.lasers, true);
    io.DrawBox(1, -1, 24, 8, 73);
    io.DrawBox(0, -1, 25, 9, 121);
  }
  if (s.level >= 3) {
    io.SetTextPosition(2, 1);
    io.SetTextColour(43);
    io.PrintNumber(s.missiles, true);
    io.DrawBox(1, -1, 24, 16, 73);
    io.DrawBox(0, -1, 25, 17, 121);
  }

  // "L" lands on the blank the number format puts before the level.
  io.SetTextColour(9);
  io.SetTextPosition(24, 1);
  io.PrintNumber(s.level, false);
  io.SetTextColour(9);
  io.SetTextPosition(24, 1);
  io.PrintText("L", false);
  io.DrawBox(-1, 183, 22, 192, 73);
  io.DrawBox(-1, 182, 23, 193, 121);

  // A negative count is printed in black, so it does not show.
  double livesColour = double(s.lives) * 3 + 41;
  if (s.lives < 0) livesColour = 16;
  io.SetTextColour(RoundToInteger(livesColour));
  io.SetTextPosition(22, 1);
  io.PrintNumber(s.lives, true);
  io.DrawBox(-1, 167, 22, 176, 73);
  io.DrawBox(-1, 166, 23, 177, 121);
}

}  // namespace plonk

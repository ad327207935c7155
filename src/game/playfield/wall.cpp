#include "game/playfield/playfield.hpp"

namespace plonk {

namespace {

// Walks the 24 places row by row from the top; a standing brick is drawn with its shadow and
// highlight, a gone one blanked. With tones, each standing brick is preceded by its tone.
void PaintWall(Game& g, bool withTones) {
  const GameState& s = g.state;
  Platform& io = g.io;
  // Sound off lifts every tone out of hearing; the highest, 960 Hz, lands on 30000 Hz.
  const int pitchOffset = s.soundOn == 0 ? 29040 : 0;
  int n = 0;
  int colour = 31;
  for (int r = 1; r <= 4; ++r) {
    for (int k = 1; k <= 6; ++k) {
      ++n;
      ++colour;
      const int left = s.fieldLeft + 48 * (k - 1);
      const int right = s.fieldLeft + 48 * k - 1;
      const int top = s.fieldTop + 9 * (r - 1);
      const int bottom = s.fieldTop + 9 * r - 1;
      if (s.bricks[n] == 1) {
        if (withTones) io.PlayTone(40 * r * k + pitchOffset, 1);
        io.FillBox(left, top, right, bottom, colour);
        io.DrawBox(left, top, right, bottom, colour + 96);
        io.DrawLine(left, top, left, bottom - 1, colour + 48);
        io.DrawLine(left, top, right - 1, top, colour + 48);
      } else {
        io.FillBox(left, top, right, bottom, 0);
      }
    }
  }
}

}  // namespace

void DrawWall(Game& g) {
  PaintWall(g, false);
}

void BuildWall(Game& g) {
  PaintWall(g, true);
}

}  // namespace plonk

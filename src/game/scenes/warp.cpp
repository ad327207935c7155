#include "game/scenes/scenes.hpp"
#include "platform/convert.hpp"

namespace plonk {
namespace {

// Where the warp icon lands in the field, and the centre of the zoom's rings.
constexpr int kIconX = 150;
constexpr int kIconY = 99;
constexpr int kRingX = 158;
constexpr int kRingY = 106;

// The prize box, outline and all, jumps from the prize strip to the middle of the field.
void JumpWarpIcon(Game& g) {
  GameState& s = g.state;
  const int left = s.fieldLeft + 135;
  const int right = s.fieldLeft + 152;
  g.io.CaptureImage(left, 8, right, 22, s.warpIcon);
  g.io.FillBox(left, 8, right, 22, 0);
  g.io.PasteImage(kIconX, kIconY, s.warpIcon, PasteMode::Xor);
}

// Six circles of radius r / n for n = 1..6; black when fading, else greys brightening with a.
void DrawRings(Game& g, double a, double r, bool fading) {
  for (int n = 1; n <= 6; ++n) {
    const double radius = n == 1 ? r : Floor(r / n);
    // The outer circle takes the colour of the one at half its radius.
    const int divisor = n == 1 ? 2 : n;
    const int colour = fading ? 0 : RoundToInteger(Floor(a / divisor) + 21);
    g.io.DrawEllipse(kRingX, kRingY, radius, colour);
  }
}

// A growing square ring with circles inside wipes the screen black, with rising tones; then
// the same circles are drawn again in black.
void Zoom(Game& g) {
  const int pitchOffset = g.state.soundOn != 0 ? 0 : 29447;
  double a = 0;
  double r = 0;
  do {
    a += 1;
    r += a;
    g.io.DrawBox(kIconX - r, kIconY - r, kIconX + 17 + r, kIconY + 14 + r, 54);
    g.io.FillBox(kIconX + 1 - r, kIconY + 1 - r, kIconX + 16 + r, kIconY + 13 + r, 0);
    DrawRings(g, a, r, false);
    g.io.PlayTone(RoundToInteger(r + 400 + pitchOffset), 1);
    g.io.DrawBox(kIconX - r, kIconY - r, kIconX + 17 + r, kIconY + 14 + r, 0);
  } while (r <= 150);

  a = 0;
  r = 0;
  do {
    a += 1;
    r += a;
    DrawRings(g, a, r, true);
  } while (r <= 150);
}

}  // namespace

void AnnounceLastLevel(Game& g) {
  GameState& s = g.state;
  JumpWarpIcon(g);

  if (s.stage > 3) {
    g.io.SetTextColour(9);
    g.io.SetTextPosition(7, 5);
    g.io.PrintText("Get ready for the last   ", true);
    g.io.SetTextColour(9);
    g.io.SetTextPosition(8, 5);
    g.io.PrintText("     level in the game!  ", true);
  } else {
    g.io.SetTextColour(9);
    g.io.SetTextPosition(7, 5);
    g.io.PrintText("Here comes the last level", true);
    g.io.SetTextColour(9);
    g.io.SetTextPosition(8, 5);
    g.io.PrintText(" of stage ", false);
    g.io.PrintNumber(s.stage, false);
    g.io.PrintText("!          ", true);
  }
  // The panel fields' two-colour ring, around the 25 by 2 text cells.
  g.io.DrawBox(31, 47, 232, 63, 73);
  g.io.DrawBox(30, 46, 233, 64, 121);

  // The key that ends the wait stays queued for the play loop.
  g.io.Pause(s.autoplay == 1 ? 2 : 0);

  Zoom(g);
}

void CelebrateStage(Game& g) {
  JumpWarpIcon(g);
  Zoom(g);
}

}  // namespace plonk

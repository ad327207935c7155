#include <string_view>

#include "game/ball/ball.hpp"
#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"

namespace plonk {
namespace {

// Bricks 1 to lastStanding stand, the rest are gone.
void SetBricks(GameState& s, int lastStanding) {
  for (int n = 1; n <= 24; ++n)
    s.bricks[n] = n <= lastStanding ? 1 : 0;
}

// The prize box's outline, x 159..176 and y 8..22 with the field at 24.
void DrawPrizeBox(Game& g, int colour) {
  const int left = g.state.fieldLeft;
  g.io.DrawBox(left + 135, 8, left + 152, 22, colour);
}

void PrintCaption(Game& g, std::string_view caption, int colour) {
  g.io.SetTextPosition(3, 24);
  g.io.SetTextColour(colour);
  g.io.PrintText(caption, true);
}

void DrawLaserIcon(Game& g) {
  const int x = g.state.fieldLeft;
  g.io.DrawLine(x + 142, 21, x + 142, 11, 12);  // the beam
  g.io.DrawLine(x + 142, 19, x + 142, 21, 8);
  g.io.DrawLine(x + 141, 19, x + 141, 21, 24);
  g.io.DrawLine(x + 143, 19, x + 143, 21, 7);
  g.io.DrawLine(x + 142, 17, x + 142, 19, 7);
}

void DrawMissileIcon(Game& g) {
  const int x = g.state.fieldLeft;
  g.io.PlotPixel(x + 144, 9, 22);  // the tip
  g.io.DrawBox(x + 141, 11, x + 147, 19, 22);
  g.io.DrawBox(x + 142, 10, x + 146, 20, 22);
  g.io.PlotPixel(x + 144, 10, 26);
  g.io.FillBox(x + 142, 11, x + 146, 19, 27);  // the body
  g.io.FillBox(x + 144, 11, x + 146, 14, 29);  // the highlight
  // The fins and the exhaust.
  static constexpr int kLines[7][3] = {{138, 20, 21}, {139, 18, 20}, {140, 17, 19}, {144, 16, 21},
                                       {148, 17, 19}, {149, 18, 20}, {150, 20, 21}};
  for (const auto& line : kLines) {
    g.io.DrawLine(x + line[0], line[1], x + line[0], line[2], 20);
  }
}

// The warp icon of levels 3 and 4: a grey gradient darkening towards the centre column, rings,
// and the box outline last so that it covers the gradient's ends.
void DrawWarpIcon(Game& g) {
  const int x = g.state.fieldLeft;
  for (int j = 0; j <= 7; ++j)
    g.io.DrawLine(x + 144 + j, 9, x + 144 + j, 22, 21 + j);
  for (int j = 15; j >= 8; --j)
    g.io.DrawLine(x + 127 + j, 9, x + 127 + j, 22, 36 - j);
  for (int r = 0; r <= 8; r += 2)
    g.io.DrawEllipse(x + 143, 15, r, 20 + r, 0.9);
  DrawPrizeBox(g, 54);
}

}  // namespace

void SetUpLevel1(Game& g) {
  SetBricks(g.state, 6);
  const int x = g.state.fieldLeft;
  g.io.FillBox(x + 135, 8, x + 152, 22, 0);
  DrawPrizeBox(g, 4);
  DrawLaserIcon(g);
  PrintCaption(g, "laser", 12);
  BuildWall(g);
}

void SetUpLevel2(Game& g) {
  g.state.lasers = 2;
  ServeBall(g);
  SetBricks(g.state, 12);
  DrawFrame(g);
  DrawPrizeBox(g, 139);  // the laser's fall has already blanked the interior
  DrawMissileIcon(g);
  PrintCaption(g, "missile launcher", 43);
  BuildWall(g);
}

void SetUpLevel3(Game& g) {
  g.state.missiles = 2;
  ServeBall(g);
  SetBricks(g.state, 18);
  DrawFrame(g);
  DrawWarpIcon(g);
  PrintCaption(g, "Warp last level!", 9);
  BuildWall(g);
}

void SetUpLevel4(Game& g) {
  GameState& s = g.state;
  ServeBall(g);
  SetBricks(s, 24);
  DrawFrame(g);
  DrawWarpIcon(g);
  const double nextStage = double(s.stage) + 1;
  if (nextStage >= 5) {
    PrintCaption(g, "Win the Game!   ", 9);
  } else {
    g.io.SetTextPosition(3, 24);
    g.io.SetTextColour(9);
    g.io.PrintText("Warp to stage", false);
    g.io.PrintNumber(static_cast<float>(nextStage), true);
  }
  BuildWall(g);
}

}  // namespace plonk

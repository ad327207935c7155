#include "game/levels/levels.hpp"
#include "game/scenes/scenes.hpp"

namespace plonk {

void CompleteLevel(Game& g) {
  GameState& s = g.state;
  s.level = static_cast<std::int16_t>(s.level + 1);
  if (s.level == 2) {
    DropPrize(g, s.laserIcon);
    SetUpLevel2(g);
    return;
  }
  if (s.level == 3) {
    DropPrize(g, s.missileIcon);
    SetUpLevel3(g);
    return;
  }
  if (s.level == 4) {
    AnnounceLastLevel(g);
    SetUpLevel4(g);
    return;
  }
  // The fourth level is won: the stage is over. level stays 5 until the next stage starts.
  CelebrateStage(g);
  ShowWinMessage(g);
  PlayFanfare(g);
  s.stage = static_cast<float>(double(s.stage) + 1);
  s.stageCleared = 1;
  if (s.stage > 4) ShowChampion(g);
}

void DropPrize(Game& g, ImageBuffer& icon) {
  GameState& s = g.state;
  const int boxLeft = s.fieldLeft + 136;
  const int boxRight = s.fieldLeft + 151;
  g.io.CaptureImage(boxLeft, 9, boxRight, 21, icon);
  g.io.FillBox(boxLeft, 9, boxRight, 21, 0);

  // The icon falls onto the middle of the paddle, paced by silent tones whatever the sound is.
  const double x = s.paddleX + 39;
  for (double y = 9.0 * s.level + 39; y <= 165; y += 1) {
    g.io.PasteImage(x, y, icon, PasteMode::Xor);
    g.io.PlayTone(kSilentTone, 0.5);
    g.io.FillBox(x, y, s.paddleX + 56, y + 14, 0);
  }
}

}  // namespace plonk

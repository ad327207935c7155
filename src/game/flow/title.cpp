#include <string_view>

#include "game/flow/flow.hpp"
#include "game/game.hpp"

namespace plonk {

namespace {
constexpr std::string_view kCaption = "Plonkatronicwhizzle!";
}

void ShowTitle(Game& g) {
  Platform& io = g.io;
  double toneStep = 100;
  double toneShift = 0;

  io.SetTextColour(15);
  io.SetTextPosition(14, 6);
  io.PrintText("In game, press [h] for help", true);
  io.SetTextColour(7);
  io.SetTextPosition(15, 8);
  io.PrintText("-press a key to start-", true);

  double warmedUp = 0;
  double passCount = 0;
  double colourPhase = 0;
  for (;;) {
    passCount += 1;
    if (passCount > 16) warmedUp = 1;
    // The first sixteen passes wait a second each; a key cuts the wait short but stays queued.
    if (warmedUp == 0) io.Pause(1);
    if (toneStep == 400) {
      io.PlayTone(37, 1);
    } else {
      io.PlayTone(RoundToInteger(toneStep + 550 + toneShift), 2.5);
    }
    toneStep += 100;
    if (toneStep > 400) toneStep = 100;
    if (toneShift == 400) {
      toneShift = 0;
    } else {
      toneShift += 100;
    }
    if (colourPhase == 3) {
      colourPhase = 0;
    } else {
      colourPhase += 1;
    }
    int colour = 10;
    if (colourPhase == 1) {
      colour = 9;
    } else if (colourPhase == 2) {
      colour = 12;
    }
    io.SetTextColour(colour);
    io.SetTextPosition(5, 9);
    io.PrintText(kCaption, true);
    if (!io.ReadKey().Empty()) return;  // the key that ends the title is dropped
  }
}

}  // namespace plonk

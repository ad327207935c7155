#include "game/scenes/scenes.hpp"

namespace plonk {

void ShowWinMessage(Game& g) {
  // A stage won with autoplay on is told apart by its full stop and the second line.
  const bool byPlayer = g.state.autoplay == 0;
  g.io.SetTextColour(11);
  g.io.SetTextPosition(12, 6);
  g.io.PrintText(byPlayer ? "You win, good job!" : "You win, good job.", true);
  g.io.SetTextPosition(13, 6);
  g.io.PrintText(byPlayer ? " you're quick !!!!!            " : "                Cheater!!!     ",
                 true);
}

}  // namespace plonk

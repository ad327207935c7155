#include "game/flow/flow.hpp"
#include "game/game.hpp"

namespace plonk {

void StartProgram(Game& g) {
  GameState& s = g.state;
  g.io.OpenScreen();
  s.fieldLeft = 24;
  s.fieldTop = 30;
  s.soundOn = 1;
  s.autoplay = 0;
  ShowTitle(g);
  s.stage = 1;
  // A stage runs until the play loop asks for a new one; the help screen only resumes play.
  for (;;) {
    StartStage(g);
    Flow flow;
    do {
      ResumePlay(g);
      flow = PlayLoop(g);
    } while (flow == Flow::ResumePlay);
  }
}

}  // namespace plonk

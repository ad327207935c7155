// The game in a web page (see web/index.html).
#include "game/game.hpp"
#include "game/game_state.hpp"
#include "hosts/web/web_program.hpp"
#include "hosts/web/web_watch.hpp"
#include "platform/platform.hpp"

namespace {

// Tells the page the stage in play after each pass of the play loop (a number compared, the
// page told only when it changes), so that it can say it and show it in the title.
class StageTeller final : public plonk::PassObserver {
 public:
  void AfterPass(const plonk::Game& g) override {
    plonk::TellStage(static_cast<int>(g.state.stage));
  }
};

}  // namespace

int main() {
  plonk::RunWebPage([](plonk::Platform& platform) {
    StageTeller teller;
    plonk::Game game(platform);
    game.observer = &teller;
    plonk::StartProgram(game);
  });
  return 0;
}

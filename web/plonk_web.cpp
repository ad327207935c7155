// The game in a web page (see web/index.html).
#include "game/game.hpp"
#include "hosts/web/web_program.hpp"
#include "platform/platform.hpp"

int main() {
  plonk::RunWebProgram([](plonk::Platform& platform) {
    plonk::Game game(platform);
    plonk::StartProgram(game);
  });
  return 0;
}

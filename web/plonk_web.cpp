// The game in a web page (see web/index.html).
#include "game/game.hpp"
#include "hosts/web/web_watch.hpp"
#include "platform/platform.hpp"

int main() {
  plonk::RunWebPage([](plonk::Platform& platform) {
    plonk::Game game(platform);
    plonk::StartProgram(game);
  });
  return 0;
}

// The game in its window. It takes no arguments, reads no files and keeps nothing.
#include "game/game.hpp"
#include "hosts/sdl/sdl_program.hpp"
#include "platform/platform.hpp"

int main() {
  return plonk::RunSdlProgram([](plonk::Platform& platform) {
    plonk::Game game(platform);
    plonk::StartProgram(game);
  });
}

// Keys bound elsewhere play the real game in the real window's loop (SDL's dummy display): the
// recording holds the game's keys, not the ones pressed, so it replays to the same game whatever
// the bindings; the volume key never reaches the game; the window's place is written back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "file_text.hpp"
#include "game/game.hpp"
#include "game_started.hpp"
#include "hosts/sdl/input/bindings.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "platform/platform.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"
#include "settings/config_settings.hpp"

namespace plonk {
namespace {

using namespace std::chrono_literals;

int PaddleX(const std::filesystem::path& json) {
  const std::string text = ReadAll(json);
  const auto at = text.find("\"paddleX\":");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 10);
}

// A key as the window gets it from a keyboard: the key-down, its text when it types one, the
// key-up.
void Press(SDL_Keycode key, SDL_Scancode scancode, const char* text) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = scancode;
  SDL_PushEvent(&event);
  if (text != nullptr) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    SDL_PushEvent(&typed);
  }
  std::this_thread::sleep_for(30ms);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

void RealGame(Platform& platform) {
  Game game(platform);
  StartProgram(game);
}

TEST(RemappedKeys, TheRecordingHoldsTheGamesKeysAndReplaysToTheSameGame) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto work =
      std::filesystem::temp_directory_path() / ("plonk-remapped-" + std::to_string(::getpid()));
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  ProgramOptions options;
  options.record = (work / "keys.txt").string();
  options.configFile = work / "plonk.conf";
  std::vector<std::string> warnings;
  options.settings = ReadSettings("[keys]\nRight = D\nvolume_up = Keypad +\n[sound]\nvolume = 50\n",
                                  "t", SdlControlNames(), warnings);
  ASSERT_TRUE(warnings.empty());

  GameStarted started;
  std::thread player([&] {
    started.Wait(20s);
    std::this_thread::sleep_for(1500ms);
    Press(SDLK_d, SDL_SCANCODE_D, "d");   // leaves the title
    std::this_thread::sleep_for(2500ms);  // the stage caption
    for (int i = 0; i < 8; ++i) {
      Press(SDLK_d, SDL_SCANCODE_D, "d");
      std::this_thread::sleep_for(60ms);
    }
    Press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, nullptr);  // Right's own key is Right's no more
    Press(SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, "+");  // louder: the window's, not the game's
    std::this_thread::sleep_for(300ms);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const int code = RunSdlProgram(options, WindowIcon{}, [&](Platform& platform) {
    started.Mark();
    RealGame(platform);
  });
  player.join();
  ASSERT_EQ(code, 0);

  const std::string recording = ReadAll(options.record);
  EXPECT_EQ(recording.find(" key d"), std::string::npos) << recording;
  EXPECT_EQ(recording.find(" key +"), std::string::npos) << recording;
  std::string script;
  std::istringstream lines(recording);
  std::string firstRight;
  std::string lastRight;
  int rights = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos && line.substr(space) == " key Right") {
      ++rights;
      if (rights == 2) firstRight = line.substr(0, space);
      if (rights == 9) lastRight = line.substr(0, space);
    }
    if (line.size() > 5 && line.substr(line.size() - 5) == " stop")
      script += line.substr(0, line.size() - 5) + " state end\n";
    script += line + "\n";
    if (rights == 2 && firstRight == line.substr(0, space)) script += firstRight + " state first\n";
    if (rights == 9 && lastRight == line.substr(0, space)) script += lastRight + " state last\n";
  }
  ASSERT_EQ(rights, 9) << "each D is the game's Right\n" << recording;
  EXPECT_NE(recording.find(" key Shift"), std::string::npos)
      << "the arrow, bound to nothing, is a bare key-down\n"
      << recording;

  // Replayed with no bindings at all: the paddle goes right as it did in the window.
  const ReplayResult result = RunReplay(ParseScript(script), work, StartProgram);
  EXPECT_EQ(result.end, ReplayResult::End::Stopped);
  const int first = PaddleX(work / "first.json");
  const int last = PaddleX(work / "last.json");
  EXPECT_GT(first, 0) << script;
  EXPECT_GT(last, first) << "D did not move the paddle\n" << script;

  // The window's size and place, and the volume the player set, written back at the end.
  warnings.clear();
  const Settings back = LoadSettings(options.configFile, SdlControlNames(), warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_GE(back.width, 320);
  EXPECT_GE(back.height, 240);
  EXPECT_TRUE(back.x && back.y);
  EXPECT_EQ(back.volume, 60);
  std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace plonk

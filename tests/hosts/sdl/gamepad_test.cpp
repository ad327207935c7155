// A virtual gamepad (SDL's virtual joystick: no hardware) plays the real game in the real
// window's loop on SDL's dummy video driver: its events go through the same path as a real
// pad's (hot-plug, the controller mapping, the pad mapper, the key inbox), and the session's
// recording, replayed, shows what they did to the game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.hpp"
#include "game/flow/flow.hpp"
#include "game/game.hpp"
#include "game_started.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "platform/platform.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace plonk {
namespace {

using namespace std::chrono_literals;

// The periods at which the recording has the line "P key NAME".
std::vector<std::int64_t> PeriodsOf(const std::string& recording, const std::string& name) {
  std::vector<std::int64_t> periods;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos && line.substr(space) == " key " + name)
      periods.push_back(std::stoll(line.substr(0, space)));
  }
  return periods;
}

int PaddleX(const std::filesystem::path& json) {
  const std::string text = ReadAll(json);
  const auto at = text.find("\"paddleX\":");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 10);
}

// Presses and releases a button, as a player's thumb would.
void Tap(SDL_Joystick* pad, SDL_GameControllerButton button) {
  SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
  std::this_thread::sleep_for(80ms);
  SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
}

// The whole program as StartProgram runs it, but every stage begins with two lasers held and
// the ball stuck where it was served. A stuck ball stands still: no brick falls and no ball is
// lost, so the laser finds a brick above the paddle wherever the d-pad left it. (A moving ball
// takes its heading from the clock, and a brick it broke early would leave the shot unspent.)
void ProgramWithLasers(Game& g) {
  GameState& s = g.state;
  g.io.OpenScreen();
  s.fieldLeft = 24;
  s.fieldTop = 30;
  s.soundOn = 1;
  ShowTitle(g);
  s.stage = 1;
  for (;;) {
    StartStage(g);
    s.lasers = 2;
    s.ballAngle = 999;
    Flow flow;
    do {
      ResumePlay(g);
      flow = PlayLoop(g);
    } while (flow == Flow::ResumePlay);
  }
}

int Lasers(const std::filesystem::path& json) {
  const std::string text = ReadAll(json);
  const auto at = text.find("\"lasers\":");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 9);
}

TEST(Gamepad, AVirtualPadLeavesTheTitleMovesThePaddleWithRepeatsAndFires) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The dummy display gives no window the focus; pad events are wanted all the same.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  const auto work =
      std::filesystem::temp_directory_path() / ("plonk-gamepad-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  ProgramOptions options;
  options.record = (work / "pad.txt").string();
  options.pauseAway = false;

  std::atomic<bool> attached{false};
  GameStarted started;
  std::thread player([&] {
    started.Wait(20s);
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "plonk test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad != nullptr) {
      attached.store(true);
      std::this_thread::sleep_for(1500ms);
      Tap(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);  // any button leaves the title
      std::this_thread::sleep_for(2500ms);           // the stage caption
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
      std::this_thread::sleep_for(1200ms);
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_RELEASED);
      std::this_thread::sleep_for(200ms);
      Tap(pad, SDL_CONTROLLER_BUTTON_A);
      std::this_thread::sleep_for(1500ms);  // the laser's flight
      SDL_JoystickClose(pad);
      SDL_JoystickDetachVirtual(index);
      std::this_thread::sleep_for(200ms);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const int code = RunSdlProgram(options, WindowIcon{}, [&](Platform& platform) {
    started.Mark();
    Game game(platform);
    ProgramWithLasers(game);
  });
  player.join();
  ASSERT_TRUE(attached.load()) << SDL_GetError();
  ASSERT_EQ(code, 0);

  const std::string recording = ReadAll(options.record);
  const std::vector<std::int64_t> shoulder = PeriodsOf(recording, "Space");
  const std::vector<std::int64_t> rights = PeriodsOf(recording, "Right");
  const std::vector<std::int64_t> ups = PeriodsOf(recording, "Up");
  ASSERT_EQ(shoulder.size(), 1u) << recording;
  ASSERT_GE(rights.size(), 6u) << recording;
  ASSERT_EQ(ups.size(), 1u) << recording;
  // 500 ms is 291 periods, 90 ms 52; the window's loop and the game's waits add a little.
  EXPECT_NEAR(rights[1] - rights[0], 291, 30) << recording;
  for (std::size_t i = 2; i < rights.size(); ++i)
    EXPECT_NEAR(rights[i] - rights[i - 1], 52, 20) << recording;
  EXPECT_GT(ups[0], rights.back());
  std::string gaps;
  for (std::size_t i = 1; i < rights.size(); ++i) {
    gaps += ' ';
    gaps += std::to_string(rights[i] - rights[i - 1]);
  }
  std::printf("periods between the held d-pad's presses:%s\n", gaps.c_str());

  // The recording replays: the title was left, the paddle went right, A fired a laser.
  std::string script;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 5 && line.substr(line.size() - 5) == " stop") {
      script += line.substr(0, line.size() - 5) + " state end\n";
    }
    script += line + "\n";
    if (line == std::to_string(rights.front()) + " key Right")
      script += std::to_string(rights.front()) + " state first\n";
    if (line == std::to_string(rights.back()) + " key Right")
      script += std::to_string(rights.back()) + " state last\n";
  }
  const ReplayResult result = RunReplay(ParseScript(script), work, ProgramWithLasers);
  EXPECT_EQ(result.end, ReplayResult::End::Stopped);
  const int first = PaddleX(work / "first.json");
  const int last = PaddleX(work / "last.json");
  EXPECT_GT(first, 0);
  EXPECT_GT(last, first) << "the held d-pad did not move the paddle";
  EXPECT_EQ(Lasers(work / "first.json"), 2);
  EXPECT_EQ(Lasers(work / "end.json"), 1) << "A did not fire a laser\n" << recording;
  std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace plonk

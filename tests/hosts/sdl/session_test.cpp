#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "hosts/sdl/session/display_watch.hpp"
#include "hosts/sdl/session/options.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LastLine(const std::string& text) {
  const std::size_t end = text.empty() || text.back() != '\n' ? text.size() : text.size() - 1;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

enum class Ending { EndProgram, Fatal, Hangup, Quit };

struct Case {
  const char* name;
  Ending ending;
  int code;          // plonk's exit status
  bool stops;        // the recording ends with "P stop" (else "# ended at P")
  const char* told;  // on standard error ("" for nothing of the session's)
};

// Every way a session ends is recorded at the period the game had reached, and only a fatal
// error is told and fails. A fatal error's stop is at the period the error came in, so its
// replay runs that period's game to the same error before it stops.
TEST(Session, EveryEndIsRecordedAtThePeriodReached) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const Case cases[] = {
      {"EndProgram", Ending::EndProgram, 0, false, ""},
      {"fatal error", Ending::Fatal, 1, true, "plonk: Overflow\n"},
      {"SIGHUP", Ending::Hangup, 0, true, ""},
      {"window closed", Ending::Quit, 0, true, ""},
  };
  const auto work =
      std::filesystem::temp_directory_path() / ("plonk-session-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOptions options;
    options.record = (work / "session.txt").string();
    options.pauseAway = false;
    std::atomic<std::int64_t> reached{-1};
    testing::internal::CaptureStderr();
    const int code = RunSdlProgram(options, WindowIcon{}, [&](Platform& platform) {
      for (int i = 0; i < 6; ++i)
        platform.PlayTone(440 + 40 * i, 1);  // waits of the tone queue's
      reached.store(platform.Now());
      switch (c.ending) {
        case Ending::EndProgram:
          platform.EndProgram();
        case Ending::Fatal:
          OverflowError();
        case Ending::Hangup:
          std::raise(SIGHUP);
          break;
        case Ending::Quit: {
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
          break;
        }
      }
      platform.Pause(0);  // until the window's side ends it
    });
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    // The dummy driver may have no sound; that line is not the session's end.
    std::string rest;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
      if (line.find("no sound server or device") == std::string::npos) rest += line + "\n";
    EXPECT_EQ(rest, c.told);
    ASSERT_GT(reached.load(), 0);
    const std::string recording = ReadAll(options.record);
    const std::string p = std::to_string(reached.load());
    EXPECT_EQ(LastLine(recording), c.stops ? p + " stop" : "# ended at " + p) << recording;
  }
  std::filesystem::remove_all(work);
}

// The window's side of a key, pushed as SDL's dummy driver would give it: a key-down and its
// text.
void PushKey(SDL_Scancode scancode, SDL_Keycode sym, const char* text) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = scancode;
  down.key.keysym.sym = sym;
  SDL_PushEvent(&down);
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text);
  SDL_PushEvent(&typed);
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  SDL_PushEvent(&up);
}

// A watched recording taken over ends every way a game does, and its recording (the watched
// clock line, then the live keys) ends as a plain game's: "# ended at P" after EndProgram, a
// stop at the period reached for the rest, a fatal error's at the period it came in.
TEST(Session, EveryEndAfterATakeOverIsRecordedAtThePeriodReached) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const Case cases[] = {
      {"EndProgram", Ending::EndProgram, 0, false, ""},
      {"fatal error", Ending::Fatal, 1, true, "plonk: Overflow\n"},
      {"SIGHUP", Ending::Hangup, 0, true, ""},
      {"window closed", Ending::Quit, 0, true, ""},
  };
  const auto work =
      std::filesystem::temp_directory_path() / ("plonk-takeover-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const auto watchedFile = work / "watched.txt";
  std::ofstream(watchedFile) << "clock 12:34:56.00\n40000 stop\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOptions options;
    options.play = watchedFile.string();
    options.record = (work / "taken.txt").string();
    options.pauseAway = false;
    std::atomic<std::int64_t> reached{-1};
    std::atomic<bool> asked{false};
    testing::internal::CaptureStderr();
    const int code = RunSdlProgram(options, WindowIcon{}, [&](Platform& platform) {
      // T takes the game over; an x reaches the game only once it is live.
      if (!asked.exchange(true)) PushKey(SDL_SCANCODE_T, SDLK_t, "t");
      bool live = false;
      for (int i = 0; i < 400 && !live; ++i) {
        PushKey(SDL_SCANCODE_X, SDLK_x, "x");
        platform.PlayTone(440, 0.1);
        live = !platform.ReadKey().Empty();
      }
      ASSERT_TRUE(live);
      reached.store(platform.Now());
      switch (c.ending) {
        case Ending::EndProgram:
          platform.EndProgram();
        case Ending::Fatal:
          OverflowError();
        case Ending::Hangup:
          std::raise(SIGHUP);
          break;
        case Ending::Quit: {
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
          break;
        }
      }
      for (;;)
        platform.Pause(0);  // until the window's side ends it
    });
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    std::string rest;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
      if (line.find("no sound server or device") == std::string::npos) rest += line + "\n";
    EXPECT_EQ(rest, c.told);
    ASSERT_GT(reached.load(), 0);
    const std::string recording = ReadAll(options.record);
    EXPECT_NE(recording.find("\nclock 12:34:56.00\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(" key x\n"), std::string::npos) << recording;
    const std::string p = std::to_string(reached.load());
    EXPECT_EQ(LastLine(recording), c.stops ? p + " stop" : "# ended at " + p) << recording;
  }
  std::filesystem::remove_all(work);
}

// The display a lost-display message names: the number, and the host where there is one.
TEST(Session, TheLostDisplayIsNamedByItsNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {":99", ":99"},       {":0.0", ":0"}, {"localhost:10.0", "localhost:10"},
      {"unix:3", "unix:3"}, {"", ""},
  };
  for (const auto& [name, shown] : cases)
    EXPECT_EQ(XDisplayNumber(name), shown) << name;
}

}  // namespace
}  // namespace plonk

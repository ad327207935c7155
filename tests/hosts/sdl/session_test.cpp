#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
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
      if (line.find("no sound device") == std::string::npos) rest += line + "\n";
    EXPECT_EQ(rest, c.told);
    ASSERT_GT(reached.load(), 0);
    const std::string recording = ReadAll(options.record);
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

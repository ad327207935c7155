#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "platform/keyboard.hpp"
#include "platform/screen.hpp"
#include "recording/recorder.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace plonk {
namespace {

struct Timed {
  std::int64_t period;
  KeyAction action;
};

KeyAction Press(KeyKind kind, char ch = 0) {
  return {KeyAction::Kind::Press, {kind, ch}};
}
KeyAction Release(KeyKind kind) {
  return {KeyAction::Kind::Release, {kind, 0}};
}
KeyAction NoText() {
  return {KeyAction::Kind::KeyDown, {}};
}

// What a period's actions left in the key queue, and whether one was a key-down.
struct PeriodOutcome {
  std::vector<std::string> keys;
  bool keyDown = false;
  friend bool operator==(const PeriodOutcome&, const PeriodOutcome&) = default;
};

std::vector<std::string> TakeKeys(Keyboard& keyboard) {
  std::vector<std::string> keys;
  for (KeyText text = keyboard.ReadKey(); !text.Empty(); text = keyboard.ReadKey())
    keys.emplace_back(text.View());
  return keys;
}

class RecorderTest : public ::testing::Test {
 protected:
  std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                ("plonk-recorder-" + std::to_string(::getpid()) + ".txt");
  void TearDown() override { std::filesystem::remove(path_); }
};

// The actions a real session applies, recorded and then replayed on the virtual host, leave
// the same keys in the queue at every period, with a key-down at the same periods: Alt codes
// typed on the keypad, '#' (written as its code) with and without Alt held, presses that give
// no text, releases that do nothing.
TEST_F(RecorderTest, ARecordingReplaysToTheSameKeysAtTheSamePeriods) {
  const std::vector<Timed> session{
      {5, Press(KeyKind::Char, 'a')},
      {5, Press(KeyKind::Right)},
      {9, NoText()},
      {9, Press(KeyKind::Char, '#')},
      {12, Press(KeyKind::Alt)},
      {12, Press(KeyKind::Keypad, 2)},
      {13, Press(KeyKind::Keypad, 5)},
      {13, Press(KeyKind::Alt)},  // Alt's auto-repeat keeps the code
      {14, Press(KeyKind::Keypad, 0)},
      {14, Release(KeyKind::Shift)},
      {15, Release(KeyKind::Alt)},
      {20, Press(KeyKind::Alt)},
      {20, Press(KeyKind::Char, '#')},  // Alt held, no code begun
      {20, Press(KeyKind::Keypad, 3)},
      {21, Release(KeyKind::Alt)},
      {30, Press(KeyKind::Keypad, 7)},  // no Alt: the digit
      {30, Press(KeyKind::Space)},
      {31, Press(KeyKind::Shift)},
      {31, Press(KeyKind::Char, 'Z')},
  };
  constexpr std::int64_t kEnd = 40;

  std::vector<PeriodOutcome> live(kEnd + 1);
  {
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path_.string(), error)) << error;
    recorder.Begin(4567890);
    Keyboard keyboard;
    std::size_t next = 0;
    for (std::int64_t p = 0; p <= kEnd; ++p) {
      const std::uint64_t before = keyboard.KeyDowns();
      for (; next < session.size() && session[next].period == p; ++next) {
        ApplyKeyAction(session[next].action, keyboard);
        recorder.Note(p, session[next].action);
      }
      live[static_cast<std::size_t>(p)] = {TakeKeys(keyboard), keyboard.KeyDowns() != before};
    }
    recorder.Ended(kEnd);
    ASSERT_TRUE(recorder.Close(error)) << error;
  }

  const std::string text = ReadAll(path_);
  const Script script = ParseScript(text);
  EXPECT_EQ(script.startHundredths, 4567890);
  EXPECT_NE(text.find("clock 12:41:18.90\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 14), "# ended at 40\n") << text;
  EXPECT_EQ(EndPeriod(script), kEnd) << "the replay reaches the period the game ended at";

  Keyboard keyboard;
  VirtualHost host(keyboard, script.startHundredths);
  for (const ScriptEvent& event : script.events)
    if (const auto input = InputOf(event)) host.AddInput(*input);
  for (std::int64_t p = 1; p <= kEnd; ++p) {
    const std::uint64_t before = keyboard.KeyDowns();
    ASSERT_EQ(host.Wait(p - 1, p, false), p);
    const PeriodOutcome replayed{TakeKeys(keyboard), keyboard.KeyDowns() != before};
    EXPECT_EQ(replayed, live[static_cast<std::size_t>(p)]) << "period " << p << "\n" << text;
  }
}

// Lines reach the file as the game goes, with nobody asking; a closed window ends with a stop
// line.
TEST_F(RecorderTest, WritesAsItGoesAndEndsWithStopWhenClosed) {
  Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path_.string(), error));
  recorder.Begin(0);
  recorder.Note(7, Press(KeyKind::Up));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadAll(path_).find("7 key Up\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(ReadAll(path_).find("clock 00:00:00.00\n7 key Up\n"), std::string::npos);
  recorder.Stopped(9);
  ASSERT_TRUE(recorder.Close(error));
  const std::string text = ReadAll(path_);
  EXPECT_EQ(text.substr(text.size() - 7), "9 stop\n");
}

// The file is written in pieces, a flush at every period, yet holds what the page keeps whole:
// an Alt code cut by a flush still composes, the end goes where it went.
TEST_F(RecorderTest, TheFileInPiecesIsTheScriptKeptWhole) {
  const std::vector<Timed> session{
      {3, Press(KeyKind::Alt)},       {4, Press(KeyKind::Keypad, 2)},
      {5, Press(KeyKind::Char, '#')}, {6, Release(KeyKind::Alt)},
      {8, Press(KeyKind::Alt)},       {9, Press(KeyKind::Char, '#')},
      {10, Release(KeyKind::Alt)},    {11, NoText()},
  };
  Recorder recorder;
  RecordingScript script;
  std::string error;
  ASSERT_TRUE(recorder.Open(path_.string(), error)) << error;
  recorder.Begin(100);
  script.Begin(100, "recorded with --record");
  for (const Timed& timed : session) {
    recorder.Note(timed.period, timed.action);
    script.Note(timed.period, timed.action);
    recorder.Flush();
    ASSERT_FALSE(recorder.TakeProblem());
  }
  recorder.Ended(12);
  script.Ended(12);
  ASSERT_TRUE(recorder.Close(error)) << error;
  EXPECT_EQ(ReadAll(path_), script.Text());
}

// What the page's link gives: while the game runs the script so far with a stop at the period
// the game has reached, the recording itself going on untouched; after the end, the script as
// it ended, wherever the game is said to be.
TEST(RecordingScriptTest, SoFarStopsWhereTheGameIsUntilItEnds) {
  RecordingScript script;
  script.Begin(360000, "recorded in the browser");
  script.Note(5, Press(KeyKind::Space));
  const std::string before = script.Text();
  const std::string running = script.SoFar(9);
  EXPECT_EQ(running, before + "9 stop\n");
  EXPECT_EQ(script.Text(), before);
  EXPECT_NE(running.find("# A session of plonk, recorded in the browser;"), std::string::npos);
  const Script parsed = ParseScript(running);
  EXPECT_EQ(parsed.startHundredths, 360000);
  EXPECT_EQ(EndPeriod(parsed), 9);

  script.Note(12, Press(KeyKind::Escape));
  script.Ended(20);
  EXPECT_TRUE(script.HasEnded());
  EXPECT_EQ(script.Text(), before + "12 key Escape\n20 up Shift\n# ended at 20\n");
  EXPECT_EQ(script.SoFar(20), script.Text());
  EXPECT_EQ(script.SoFar(3), script.Text());
}

// A game that never started (no display) loses no earlier recording and leaves no empty file;
// one that did replaces the earlier recording whole, however long it was.
TEST_F(RecorderTest, AnEarlierRecordingGoesOnlyWhenTheGameWritesItsOwn) {
  const std::string earlier =
      "# an earlier game, longer than the header to come\n" + std::string(2000, '#') + "\n1 stop\n";
  std::string error;
  {
    std::ofstream(path_) << earlier;
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(path_.string(), error)) << error;
    EXPECT_TRUE(recorder.Close(error)) << error;
    EXPECT_EQ(ReadAll(path_), earlier);
  }
  {
    std::filesystem::remove(path_);
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(path_.string(), error)) << error;
    EXPECT_TRUE(std::filesystem::exists(path_));
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  {
    std::ofstream(path_) << earlier;
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(path_.string(), error)) << error;
    recorder.Begin(0);
    recorder.Stopped(3);
    ASSERT_TRUE(recorder.Close(error)) << error;
    const std::string text = ReadAll(path_);
    EXPECT_EQ(text.rfind("# A session of plonk", 0), 0u) << text;
    EXPECT_EQ(text.find("earlier"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 7), "3 stop\n");
  }
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsSaidSo) {
  Recorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open("/nonexistent-folder/rec.txt", error));
  EXPECT_EQ(error,
            "cannot write the recording /nonexistent-folder/rec.txt: No such file or directory");
}

}  // namespace
}  // namespace plonk

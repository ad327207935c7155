#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/wav_writer.hpp"
#include "run_replay_exe.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

using Outcome = ReplayOutcome;

// Drops one closing newline, then takes what follows the last newline left: "a\nb\n" gives "b".
// Text without an inner newline comes back whole, and an empty text stays empty.
std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  if (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const auto at = trimmed.rfind('\n');
  return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// The built runner as a user runs it, each test in a fresh scratch directory.
class ReplayCli : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run at the same time in separate
    // processes out of each other's files.
    scratch_ = fs::temp_directory_path() /
               ("plonk-replay-cli-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  Outcome Run(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    return RunReplayExe(args, input, scratch_);
  }

  std::string Script(const char* name) const { return std::string(PLONK_SCRIPTS_DIR) + "/" + name; }
  fs::path Scratch(const char* name) const { return scratch_ / name; }
  void WriteScratch(const char* name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the program is started. Binary mode and the string's own length keep zero bytes and line
    // ends as given.
    std::ofstream(scratch_ / name, std::ios::binary) << text;
  }

  fs::path scratch_;
};

// One line on standard error that says who speaks, nothing on standard output.
void ExpectOneLineComplaint(const Outcome& outcome) {
  EXPECT_EQ(outcome.out, "");
  // Needed before the newline check: for an empty text, find gives npos and size() - 1 wraps round
  // to the same value, so that check would pass.
  ASSERT_FALSE(outcome.err.empty());
  EXPECT_EQ(outcome.err.rfind("plonk-replay: ", 0), 0u) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

TEST_F(ReplayCli, BadCommandLinesExitWithTwo) {
  WriteScratch("file", "not a directory");
  WriteScratch("ok.txt", "1 stop\n");
  const std::string ok = Scratch("ok.txt").string();
  const std::string out = Scratch("out").string();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {ok},
      {ok, out, "extra"},
      {Scratch("missing.txt").string(), out},
      {Scratch("out").string(), out},  // a directory is no script... once it exists
      {ok, (Scratch("file") / "sub").string()},
      {ok, Scratch("file").string()},
  };
  // Has to come before the loop: the fifth case passes this path as SCRIPT, and would otherwise
  // fail as a missing file, like the fourth.
  fs::create_directories(Scratch("out"));
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? std::string("no arguments") : args.front());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 2);
    ExpectOneLineComplaint(outcome);
  }
}

TEST_F(ReplayCli, BadScriptNamesItsLineAndRunsNothing) {
  WriteScratch("bad.txt", "0 key Space\n# fine so far\n7 jump\n8 stop\n");
  const Outcome outcome = Run({Scratch("bad.txt").string(), Scratch("out").string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "plonk-replay: script line 3: unknown event \"jump\"\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(fs::exists(Scratch("out")));

  WriteScratch("junk.txt", std::string("1 shot a\n\x7f\x00\xff\x01 \x80\n", 15));
  const Outcome junk = Run({"-", Scratch("out").string()}, Scratch("junk.txt").string());
  EXPECT_EQ(junk.status, 2);
  EXPECT_EQ(junk.err.rfind("plonk-replay: script line 2: ", 0), 0u) << junk.err;
  ExpectOneLineComplaint(junk);
}

// A script of a few bytes that would run for ever, write a sound no WAV can hold or film for
// days is refused before anything runs, as a bad line is (the limits' own table is in the
// script's tests). Just within them, a run goes as always.
TEST_F(ReplayCli, AScriptPastALimitIsRefusedBeforeTheRun) {
  struct Case {
    const char* text;
    const char* err;
  };
  const std::vector<Case> cases = {
      {"9223372036854775806 stop\n",
       "script line 1: period \"9223372036854775806\" is too large (at most 1000000000000)"},
      {"0 key Space\n2097390235 stop\n",
       "script line 2: the run would end at period 2097390235, longer than the 1000 hours of game "
       "a "
       "run may last (period 2097390234)"},
      // The title never ends by itself: played without output as far as the WAV holds, then
      // refused.
      {"sound 192000\n# a WAV's 4 GiB at 192000 a second end at period 6516363\n9000000 stop\n",
       "script line 3: the run would end at period 9000000, too long for sound.wav at 192000 a "
       "second: a WAV file holds 4 GiB, up to period 6516363"},
      {"0 film a\n11652167 stop\n",
       "script line 1: the films and videos would hold 1000001 frames with this one, more than the "
       "1000000 a "
       "run may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteScratch("past.txt", c.text);
    const Outcome outcome = Run({Scratch("past.txt").string(), Scratch("out").string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, std::string("plonk-replay: ") + c.err + "\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(Scratch("out")));
  }
  WriteScratch("within.txt", "sound 8000\n0 film a\n3000 cut a\n3000 stop\n");
  const Outcome within = Run({Scratch("within.txt").string(), Scratch("out").string()});
  EXPECT_EQ(within.status, 0) << within.err;
  EXPECT_EQ(LastLine(within.out), "stopped at 3000");
  EXPECT_EQ(fs::file_size(Scratch("out") / "sound.wav"), 44 + 2 * SoundSamples(3000, 8000));
}

// A recording cut mid-line (a full disk, a crash), from a file or standard input, and saved
// again by Notepad (a byte-order mark, CRLF): replayed to its last whole line, said in one line,
// exit 0. A script cut the same way is an error.
TEST_F(ReplayCli, ARecordingCutShortIsReplayedAndSaidSo) {
  const std::string recording = Slurp(Script("recorded_session.txt"));
  const std::string cut = recording.substr(0, recording.find("3142 key Space") + 8);
  WriteScratch("cut.txt", cut);
  std::string notepad = "\xEF\xBB\xBF";
  for (const char c : cut)
    notepad += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteScratch("notepad.txt", notepad);
  for (const char* name : {"cut.txt", "notepad.txt"})
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(name);
      const Outcome outcome = piped ? Run({"-", Scratch("out").string()}, Scratch(name).string())
                                    : Run({Scratch(name).string(), Scratch("out").string()});
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err,
                "plonk-replay: the recording ends early, at line 10: replayed up to its last whole "
                "line\n");
      EXPECT_EQ(LastLine(outcome.out), "stopped at 3088");
    }
  WriteScratch("script.txt", cut.substr(cut.find("\nclock") + 1));
  const Outcome script = Run({Scratch("script.txt").string(), Scratch("out2").string()});
  EXPECT_EQ(script.status, 2);
  EXPECT_EQ(script.err, "plonk-replay: script line 6: missing key name\n");
}

TEST_F(ReplayCli, AnOutputThatCannotBeWrittenExitsWithOne) {
  // A valid name too long for any file system: the run starts, then the shot cannot be made.
  WriteScratch("long.txt", "0 shot " + std::string(300, 'x') + "\n");
  const Outcome outcome = Run({Scratch("long.txt").string(), Scratch("out").string()});
  EXPECT_EQ(outcome.status, 1);
  ExpectOneLineComplaint(outcome);
  EXPECT_NE(outcome.err.find(".png"), std::string::npos) << outcome.err;
}

TEST_F(ReplayCli, ScriptStopsTheRunAndOutputsAreWritten) {
  const fs::path out = Scratch("deep") / "er" / "out";  // created with its parents
  const Outcome outcome = Run({Script("replay_title.txt"), out.string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(LastLine(outcome.out), "stopped at 2500");
  for (const char* name : {"title.png", "caption.png", "play.png"}) {
    EXPECT_EQ(Slurp(out / name).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
  }
  EXPECT_EQ(Slurp(out / "title.json").front(), '{');
  EXPECT_NE(Slurp(out / "play.json").find("\"fieldLeft\": 24,"), std::string::npos);
  EXPECT_FALSE(Slurp(out / "tones.txt").empty());
  // A 44-byte WAV header, then two bytes for each sample, at 11025 samples a second up to period
  // 2500.
  EXPECT_EQ(fs::file_size(out / "sound.wav"), 44 + 2 * SoundSamples(2500, 11025));
}

TEST_F(ReplayCli, ReplaysAreByteIdentical) {
  const Outcome first = Run({Script("replay_title.txt"), Scratch("a").string()});
  // The second run reads the same script through standard input, so the way a script comes in must
  // leave no trace in the outputs.
  const Outcome second = Run({"-", Scratch("b").string()}, Script("replay_title.txt"));
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(first.out, second.out);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Scratch("a"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 7u);  // 3 shots, 2 states, tones.txt, sound.wav
  for (const std::string& name : names) {
    ASSERT_TRUE(fs::exists(Scratch("b") / name)) << name;
    EXPECT_TRUE(Slurp(Scratch("a") / name) == Slurp(Scratch("b") / name)) << name;
  }
}

TEST_F(ReplayCli, EndProgramEndsTheRunBeforeThatPeriodsShots) {
  const fs::path out = Scratch("out");
  const Outcome outcome = Run({Script("replay_exit.txt"), out.string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The last line says "ended" when the game finishes by itself and "stopped" when the script's
  // end is reached first.
  EXPECT_EQ(LastLine(outcome.out), "ended at 3500");
  EXPECT_TRUE(fs::exists(out / "exit.png"));
  EXPECT_FALSE(fs::exists(out / "never.png"));
  EXPECT_EQ(fs::file_size(out / "sound.wav"), 44 + 2 * SoundSamples(3500, 22050));
}

}  // namespace
}  // namespace plonk

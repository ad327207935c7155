// plonk-replay's options and command-line failures, as a user meets them: each case is the
// arguments, what the runner printed on each stream, and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_replay_exe.hpp"
#include "version.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

// Placeholders in a case's arguments, filled in with the test's scratch files.
constexpr char kScript[] = "<script>";  // a valid script: "1 stop"
constexpr char kOut[] = "<out>";        // an output directory that does not exist yet
constexpr char kFullDisk[] = "/dev/full";

const std::string kHint = "usage: plonk-replay SCRIPT OUTDIR (see plonk-replay --help)\n";
const std::string kHelpStart =
    "usage: plonk-replay SCRIPT OUTDIR    (the script language and the outputs: docs/replay.md)\n";
const std::string kVersionLine = std::string("plonk-replay ") + kVersion + "\n";

struct Case {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string out;  // standard output; for --help its first line
  std::string err;
  const char* stdoutTo = nullptr;  // kFullDisk: standard output cannot be written
  bool runs = false;               // the game ran and wrote OUTDIR
};

class ReplayOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("plonk-replay-options-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    std::ofstream(scratch_ / "ok.txt") << "1 stop\n";
  }
  void TearDown() override { fs::remove_all(scratch_); }

  using Outcome = ReplayOutcome;

  Outcome Run(const Case& test) const {
    std::vector<std::string> args;
    for (const std::string& arg : test.args)
      args.push_back(arg == kScript ? (scratch_ / "ok.txt").string()
                     : arg == kOut  ? (scratch_ / "out").string()
                                    : arg);
    return RunReplayExe(args, (scratch_ / "ok.txt").string(), scratch_,
                        test.stdoutTo != nullptr ? std::string(test.stdoutTo) : std::string());
  }

  fs::path scratch_;
};

TEST_F(ReplayOptions, EachOptionAndFailurePrintsWhatItShouldAndExitsWithItsStatus) {
  const auto unknown = [](const char* option) {
    return "plonk-replay: unknown option \"" + std::string(option) + "\"; " + kHint;
  };
  const auto count = [](const char* got) {
    return "plonk-replay: expected SCRIPT and OUTDIR, got " + std::string(got) + "; " + kHint;
  };
  const std::string noFull = "plonk-replay: cannot write to standard output\n";
  const std::string noScript =
      "plonk-replay: cannot read script --help: No such file or directory\n";
  const std::vector<Case> cases = {
      // Asking for help or the version prints it, runs nothing, and succeeds, wherever it stands.
      {"help", {"--help"}, 0, kHelpStart, ""},
      {"help beside operands", {"--help", kScript, kOut}, 0, kHelpStart, ""},
      {"help wins over version", {"--version", "--help"}, 0, kHelpStart, ""},
      {"version", {"--version"}, 0, kVersionLine, ""},
      {"version after operands", {kScript, kOut, "--version"}, 0, kVersionLine, ""},
      {"version to a full disk", {"--version"}, 1, "", noFull, kFullDisk},

      // An unknown option is named, even next to --help: a typo is never run or ignored.
      {"unknown long option", {"--frob", kScript, kOut}, 2, "", unknown("--frob")},
      {"short options are unknown", {"-h"}, 2, "", unknown("-h")},
      {"no value for help", {"--help=yes"}, 2, "", unknown("--help=yes")},
      {"options are case-sensitive", {"--VERSION"}, 2, "", unknown("--VERSION")},
      {"unknown before help", {"--bogus", "--help"}, 2, "", unknown("--bogus")},

      // SCRIPT and OUTDIR, exactly.
      {"no arguments", {}, 2, "", count("0 arguments")},
      {"script alone", {kScript}, 2, "", count("1 argument")},
      {"one too many", {kScript, kOut, "extra"}, 2, "", count("3 arguments")},
      {"-- is not an operand", {"--", kScript}, 2, "", count("1 argument")},

      // After "--" every argument is an operand; a lone "-" always is (standard input).
      {"-- then an option-like name", {"--", "--help", kOut}, 2, "", noScript},
      {"-- then a script", {"--", kScript, kOut}, 0, "stopped at 1\n", "", nullptr, true},
      {"standard input", {"-", kOut}, 0, "stopped at 1\n", "", nullptr, true},
      // A run whose last line cannot be written fails, and keeps what it wrote.
      {"run to a full disk", {kScript, kOut}, 1, "", noFull, kFullDisk, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(scratch_ / "out");
    const Outcome outcome = Run(test);
    EXPECT_EQ(outcome.status, test.status);
    EXPECT_EQ(outcome.err, test.err);
    if (test.out == kHelpStart) {
      EXPECT_EQ(outcome.out.substr(0, kHelpStart.size()), kHelpStart);
    } else {
      EXPECT_EQ(outcome.out, test.out);
    }
    EXPECT_EQ(fs::exists(scratch_ / "out" / "tones.txt"), test.runs);
    if (!test.runs) {
      EXPECT_FALSE(fs::exists(scratch_ / "out"));
    }
  }
}

}  // namespace
}  // namespace plonk

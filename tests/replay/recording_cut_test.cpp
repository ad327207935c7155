#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "recording/recording_format.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What a replay gives, as the runner reads the text: how it ended, the tones, and the state
// and the screen at its last period.
struct Outputs {
  std::string summary, tones, state, shot;
  friend bool operator==(const Outputs&, const Outputs&) = default;
};

Outputs Replay(std::string_view text, const fs::path& dir) {
  Script script = ParseScript(WholeLines(text).text);
  const std::int64_t end = EndPeriod(script);
  for (const auto type : {ScriptEvent::Type::State, ScriptEvent::Type::Shot}) {
    ScriptEvent checkpoint;
    checkpoint.period = end;
    checkpoint.type = type;
    checkpoint.name = "last";
    script.events.push_back(checkpoint);
  }
  fs::remove_all(dir);
  fs::create_directories(dir);
  const ReplayResult result = RunReplay(script, dir);
  return {Summary(result), Slurp(dir / "tones.txt"), Slurp(dir / "last.json"),
          Slurp(dir / "last.png")};
}

class RecordingCut : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("plonk-recording-cut-" + std::to_string(::getpid()));
    recording_ = Slurp(fs::path(PLONK_SCRIPTS_DIR) / "recorded_session.txt");
    ASSERT_TRUE(recording_.starts_with(kRecordingHeader));
    ASSERT_TRUE(recording_.ends_with(" stop\n"));
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string recording_;
  fs::path dir_;
};

// A recording made by the real window, cut at every byte: it replays as the same file cut at
// its last whole line, and the line left out is the one cut.
TEST_F(RecordingCut, CutAnywhereItReplaysAsCutAtItsLastWholeLine) {
  std::map<std::size_t, Outputs> wholeCuts;  // by the length of the whole lines kept
  for (std::size_t size = 0; size <= recording_.size(); ++size) {
    const std::string_view cut = std::string_view(recording_).substr(0, size);
    const std::size_t whole = cut.empty() || cut.ends_with('\n') ? size : cut.rfind('\n') + 1;
    if (!wholeCuts.contains(whole)) {
      wholeCuts[whole] = Replay(cut.substr(0, whole), dir_ / "whole");
      ASSERT_EQ(WholeLines(cut.substr(0, whole)).cutLine, 0) << "cut at " << whole;
    }
    const bool recognised = cut.starts_with(kRecordingHeader);
    const std::int64_t lineCut =
        !recognised || whole == size ? 0 : std::count(cut.begin(), cut.end(), '\n') + 1;
    ASSERT_EQ(WholeLines(cut).cutLine, lineCut) << "cut at " << size;
    ASSERT_EQ(Replay(cut, dir_ / "cut"), wholeCuts[whole]) << "cut at " << size;
  }
  EXPECT_NE(wholeCuts.rbegin()->second.state, wholeCuts.begin()->second.state)
      << "the recording's keys change the game";
}

// Edited on Windows, the recording replays the same; without its header, a cut file is no
// recording and its last line is an error as in any script.
TEST_F(RecordingCut, CrlfReplaysTheSameAndAScriptKeepsItsStrictErrors) {
  std::string crlf;
  for (const char c : recording_)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Replay(crlf, dir_ / "crlf"), Replay(recording_, dir_ / "lf"));

  const std::string script = recording_.substr(recording_.find("\nclock") + 1);
  const std::string cut = script.substr(0, script.find(" key Right\n") + 4);
  EXPECT_EQ(WholeLines(cut).cutLine, 0);
  try {
    ParseScript(WholeLines(cut).text);
    FAIL() << "a cut script was read";
  } catch (const ScriptError& error) {
    EXPECT_NE(std::string(error.what()).find("missing key name"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace plonk

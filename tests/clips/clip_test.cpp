#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "clips/clip_render.hpp"
#include "clips/clip_saver.hpp"
#include "game/game.hpp"
#include "media/video_reader.hpp"
#include "platform/platform.hpp"
#include "replay/films.hpp"
#include "replay/runner.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

class Clip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plonk-clip-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A recording as the window keeps it: autoplay from period 600, then a film-maker's shot and
// a film the clip must leave out, then the stop at the period the game had reached.
constexpr const char* kKeys = "1 key Space\n600 alt 250\n600 alt 250\n";
std::string Recording(std::int64_t reached) {
  return std::string("# A session of plonk, kept for clips\nclock 10:00:00.00\n") + kKeys +
         "2000 shot extra\n2000 film extra\n" + std::to_string(reached) + " stop\n";
}

Screen::Pixels ScreenAt(std::int64_t p, const fs::path& dir) {
  Screen::Pixels shown{};
  const GameEntry capture = [&](Game& g) {
    try {
      StartProgram(g);
    } catch (const RunStopped&) {
      shown = g.io.GetScreen().Image();
      throw;
    }
  };
  RunReplay(ParseScript(std::string("clock 10:00:00.00\n") + kKeys + std::to_string(p) + " stop\n"),
            dir, capture);
  return shown;
}

TEST_F(Clip, TheLastSecondsOfTheRecordingAsTheRunnerShowsThem) {
  // Two seconds (1165 periods) before period 6000, and a clip longer than the game so far.
  const fs::path file = dir_ / "clip.mp4";
  RenderClip(Recording(6000), 6000, 2, file);
  fs::create_directories(dir_ / "shots");
  const std::int64_t start = 6000 - 1165;
  const std::int64_t frames = FramesThrough(6000 - start, kVideoFrames);
  const testing::DecodedVideo video = testing::ReadVideo(file, {0, frames / 2, frames - 1});
  ASSERT_EQ(video.error, "");
  ASSERT_EQ(video.frames, frames);
  for (const auto& [k, decoded] : video.kept) {
    const std::int64_t period = start + FrameOffset(k, kVideoFrames);
    EXPECT_EQ(testing::WrongPixels(decoded, ScreenAt(period, dir_ / "shots")), 0) << k;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "only the clip and the shots' folder";

  RenderClip("# A session of plonk, kept for clips\n1 key Space\n300 stop\n", 300, 30, file);
  EXPECT_EQ(testing::ReadVideo(file, {}).frames, FramesThrough(300, kVideoFrames));
}

TEST_F(Clip, TheSaverWritesANamedFileOnItsOwnThreadAndSaysSo) {
  ClipSaver saver(dir_, 1);
  const std::time_t when = 1767225600;  // a fixed moment, named in local time
  const fs::path first = ClipPath(dir_, when);
  EXPECT_EQ(first.filename().string().size(), std::string("plonk-YYYYMMDD-HHMMSS.mp4").size());
  const auto recording = [] { return ParseScript(Recording(2000)); };
  EXPECT_EQ(saver.Start(recording, 2000, when), "saving clip ...");
  EXPECT_TRUE(saver.Busy());
  EXPECT_EQ(saver.Start(recording, 2000, when), "a clip is being saved");
  std::optional<std::string> outcome;
  for (int i = 0; i < 600 && !outcome; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    outcome = saver.TakeOutcome();
  }
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, "saved " + first.filename().string());
  EXPECT_EQ(testing::ReadVideo(first, {}).frames, FramesThrough(582, kVideoFrames));
  // A second clip in the same second takes the next name.
  EXPECT_EQ(ClipPath(dir_, when).filename().string(), first.stem().string() + "-2.mp4");

  // A clip that cannot be written is told, and the next clip may start.
  fs::remove_all(dir_);
  std::ofstream(dir_.string()) << "a file where the folder was";
  EXPECT_EQ(saver.Start(recording, 2000, when), "saving clip ...");
  outcome.reset();
  for (int i = 0; i < 600 && !outcome; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    outcome = saver.TakeOutcome();
  }
  EXPECT_EQ(outcome, "clip not saved");
  fs::remove(dir_);
  fs::create_directories(dir_);
}

TEST(ClipRecording, KeepsTheKeysUntilTheSessionOutgrowsIt) {
  ClipRecording keys;
  keys.Begin(0);
  KeyAction press;
  press.kind = KeyAction::Kind::Press;
  press.key = Key{KeyKind::Char, 'x'};
  keys.Note(5, press);
  const auto text = keys.SoFar(9);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->text.find("5 key x\n"), std::string::npos) << text->text;
  EXPECT_NE(text->text.find("9 stop\n"), std::string::npos) << text->text;
  // Asked from the window's thread for a period the game has passed already: its keys' period.
  keys.Note(12, press);
  EXPECT_EQ(keys.SoFar(11)->last, 12);
  for (std::size_t i = 0; i < ClipRecording::kMaxBytes / 8; ++i)
    keys.Note(10 + static_cast<std::int64_t>(i), press);
  EXPECT_FALSE(keys.SoFar(20).has_value());
}

}  // namespace
}  // namespace plonk

/*
 * Plays scripts that hold video lines through RunReplay, decodes the MP4 files that come out and
 * compares their pictures, frame counts and sound with values worked out another way. Expected
 * pictures come from CounterScreen, which redraws a simple body's screen from the period alone, or
 * from GameScreenAt, which plays the game again and stops it at the wanted period. Expected times
 * come from FrameOffset and FramesThrough, counted from the period where a video starts and not
 * from the start of the run. Sound is held against the tones.txt of the same run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "media/video_reader.hpp"
#include "media/video_writer.hpp"
#include "platform/platform.hpp"
#include "replay/films.hpp"
#include "replay/runner.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;
using testing::DecodedVideo;
using testing::ReadVideo;
using testing::WrongPixels;

constexpr FrameSchedule kVideoRate = kVideoFrames;

class ReplayVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plonk-replay-video-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The process id and test name in the path keep tests that run at the same time apart;
    // clearing first drops what an aborted run with the same id may have left, so a stale file
    // can't pass for output.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReplayResult Run(const std::string& script, const GameEntry& body = StartProgram) {
    return RunReplay(ParseScript(script), dir_, body);
  }
  fs::path dir_;
};

// The screen the whole game shows at period p of a script's keys (keys: the script's key lines).
Screen::Pixels GameScreenAt(const std::string& keys, std::int64_t p, const fs::path& dir) {
  // Stays all zero unless the game is still running at p, since the picture is taken when the stop
  // unwinds StartProgram.
  Screen::Pixels shown{};
  const GameEntry capture = [&](Game& g) {
    try {
      StartProgram(g);
    } catch (const RunStopped&) {
      // Copied here because g is out of reach once the body is left; the rethrow lets RunReplay
      // see the stop as usual.
      shown = g.io.GetScreen().Image();
      throw;
    }
  };
  RunReplay(ParseScript(keys + std::to_string(p) + " stop\n"), dir, capture);
  return shown;
}

// A new pixel every 33 periods, each of its own colour: every frame differs from the next.
void Counter(Game& g) {
  for (int i = 0;; ++i) {
    g.io.PlotPixel(i % 320, i / 320, 1 + i % 255);
    g.io.PlayTone(30000, 1);
  }
}
Screen::Pixels CounterScreen(std::int64_t period) {
  Screen screen;
  // The third PlayTone is the first to wait, until period 33, so three pixels are drawn at period
  // 0 and one more every 33 periods: at period 100 that is 3 + 100 / 33 = 6.
  const std::int64_t drawn = 3 + period / 33;
  for (std::int64_t i = 0; i < drawn; ++i)
    screen.PlotPixel(static_cast<double>(i % 320), static_cast<double>(i / 320),
                     static_cast<int>(1 + i % 255));
  return screen.Image();
}

std::set<std::int64_t> AllFrames(std::int64_t count) {
  std::set<std::int64_t> all;
  for (std::int64_t k = 0; k < count; ++k)
    all.insert(k);
  return all;
}

TEST_F(ReplayVideo, EveryFrameIsTheScreenAtItsPeriodSixtyASecond) {
  const ReplayResult result = Run("0 video all\n100 video mid\n250 cut mid\n1000 stop\n", Counter);
  EXPECT_EQ(Summary(result), "stopped at 1000");
  for (const auto& [name, start, last] :
       {std::tuple{"all", 0, 1000}, std::tuple{"mid", 100, 250}}) {
    // The last period counts: "mid" runs from 100 through 250, an offset of 150, which gives 16
    // frames, the last at offset 145 and so period 245.
    const std::int64_t frames = FramesThrough(last - start, kVideoRate);
    const DecodedVideo video = ReadVideo(dir_ / (std::string(name) + ".mp4"), AllFrames(frames));
    ASSERT_EQ(video.error, "") << name;
    EXPECT_EQ(video.rateNum, 60 * video.rateDen) << name;
    ASSERT_EQ(video.frames, frames) << name;
    for (std::int64_t k = 0; k < frames; ++k) {
      const std::int64_t period = start + FrameOffset(k, kVideoRate);
      ASSERT_EQ(WrongPixels(video.kept.at(k), CounterScreen(period)), 0)
          << name << " frame " << k << " at period " << period;
    }
  }
  // 1193182 / 122880 = 9.71 periods a frame.
  EXPECT_EQ(FrameOffset(1, kVideoRate), 9);
  EXPECT_EQ(FrameOffset(60, kVideoRate), 582);
  EXPECT_EQ(FramesThrough(1000, kVideoRate), 104);
}

TEST_F(ReplayVideo, TheGamesFramesAreTheRunnersShots) {
  // Autoplay from period 600: 5 s of play from 2000 on.
  const std::string keys = "1 key Space\n600 alt 250\n600 alt 250\n";
  const std::int64_t start = 2000, last = start + 2913;
  EXPECT_EQ(Summary(Run(keys + "2000 video play\n4913 cut play\n5000 stop\n")), "stopped at 5000");
  const std::int64_t frames = FramesThrough(last - start, kVideoRate);
  // Each sampled frame costs a whole new run of the game from period 0, so a few stand for all
  // 301; the set takes in both ends.
  const std::set<std::int64_t> sampled = {0, 1, 2, 100, 151, 250, frames - 1};
  const DecodedVideo video = ReadVideo(dir_ / "play.mp4", sampled);
  ASSERT_EQ(video.error, "");
  ASSERT_EQ(video.frames, frames);
  // The extra runs write their output here, apart from that of the run under test.
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  for (std::int64_t k : sampled) {
    const std::int64_t period = start + FrameOffset(k, kVideoRate);
    EXPECT_EQ(WrongPixels(video.kept.at(k), GameScreenAt(keys, period, shots)), 0)
        << "frame " << k << " at period " << period;
  }
}

// The zero crossings of samples [from, to) as a frequency.
double Frequency(const std::vector<float>& sound, std::size_t from, std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    crossings += (sound[i - 1] < 0) != (sound[i] < 0);
  // A cycle crosses zero twice: 880 crossings in 24000 samples are 440 cycles in half a second, or
  // 880 Hz. The range must not be empty.
  return crossings / 2.0 * 48000.0 / static_cast<double>(to - from);
}

TEST_F(ReplayVideo, TheSoundIsTheToneLogsTonesWithinAFrame) {
  // The title's three rising tones, the video starting between two of them.
  const std::int64_t start = 300;
  Run("300 video title\n2400 stop\n");
  const DecodedVideo video = ReadVideo(dir_ / "title.mp4", {});
  ASSERT_EQ(video.error, "");
  EXPECT_EQ(video.sampleRate, 48000);
  EXPECT_GE(video.sound.size(), static_cast<std::size_t>(video.frames * 800));

  std::ifstream log(dir_ / "tones.txt");
  std::int64_t queued, toneStart, length, hz;
  int checked = 0;
  std::size_t quietFrom = 0;
  while (log >> queued >> toneStart >> length >> hz) {
    if (hz < 100 || length < 40) continue;
    // Maps a period to a sample of the video, whose sample 0 is at period 300; one period is about
    // 82.4 samples.
    const auto at = [&](std::int64_t p) {
      return static_cast<std::size_t>(std::llround((p - start) * 2048.0 * 48000 / 1193182));
    };
    const std::size_t from = at(toneStart), to = at(toneStart + length);
    ASSERT_LT(to, video.sound.size());
    // Silence since the last tone, then the tone starting within a frame (800 samples).
    std::size_t onset = quietFrom;
    while (onset < to && std::fabs(video.sound[onset]) < 0.05f)
      ++onset;
    EXPECT_LE(onset > from ? onset - from : from - onset, 800u) << hz << " Hz at " << toneStart;
    // Measures the middle half of the tone, so that a shift of up to a frame at either end doesn't
    // disturb the count.
    EXPECT_NEAR(Frequency(video.sound, from + (to - from) / 4, to - (to - from) / 4), hz, hz * 0.03)
        << toneStart;
    // Leaves a frame for the tone to die away before silence is expected again.
    quietFrom = to + 800;
    ++checked;
  }
  // Without this count the test would pass if the filter above skipped every tone.
  EXPECT_EQ(checked, 3);
}

TEST_F(ReplayVideo, EndProgramsPeriodIsLeftOutAndACutAtTheStartIsOneFrame) {
  const GameEntry body = [](Game& g) {
    g.io.OpenScreen();
    g.io.PlotPixel(0, 0, 1);
    g.io.Pause(1);  // until 576
    g.io.PlotPixel(1, 0, 2);
    g.io.Pause(1);  // until 1152
    g.io.EndProgram();
  };
  const ReplayResult result =
      Run("0 video a\n600 video z\n600 cut z\n1152 video c\n2000 stop\n", body);
  EXPECT_EQ(Summary(result), "ended at 1152");
  // The program ends in period 1152, so 1151 is the last period filmed, which makes 119 frames; a
  // video that would start at 1152 leaves no file.
  EXPECT_EQ(ReadVideo(dir_ / "a.mp4", {}).frames, FramesThrough(1151, kVideoRate));
  EXPECT_EQ(ReadVideo(dir_ / "z.mp4", {}).frames, 1);
  EXPECT_FALSE(fs::exists(dir_ / "c.mp4"));
}

}  // namespace
}  // namespace plonk

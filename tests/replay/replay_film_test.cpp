/*
 * Checks the arithmetic that places film frames in game time, then the GIF files that film and cut
 * events leave behind. Each replay test runs a small body in place of the program, and most pair
 * it with a function that draws the screen expected at a given period. ExpectFrames ties the two
 * together: it walks the film frame by frame, turns each frame number into a period and compares
 * the picture shown then with the drawn one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../media/gif_reader.hpp"
#include "media/output_file.hpp"
#include "replay/films.hpp"
#include "replay/runner.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;
using testing::AsVector;
using testing::DecodedGif;
using testing::ReadGif;

TEST(FilmFrames, FiftyASecondOfGameTime) {
  // 1193182 / 102400 = 11.652... periods a frame.
  EXPECT_EQ(FrameOffset(0), 0);
  EXPECT_EQ(FrameOffset(1), 11);
  // 2 * 11.652 = 23.304, rounded down once from the whole product; adding the rounded 11 twice
  // would give 22 and drift further as frames go by.
  EXPECT_EQ(FrameOffset(2), 23);
  EXPECT_EQ(FrameOffset(50), 582);
  EXPECT_EQ(FrameOffset(102400), 1193182);
  EXPECT_EQ(FrameOffset(102401), 1193193);
  // Far beyond any run, still exact: 10^17 frames.
  EXPECT_EQ(FrameOffset(100000000000000000), 1165216796875000000);
  for (std::int64_t k : {0, 1, 2, 3, 49, 50, 51, 102399, 102400, 102401, 1000003}) {
    // FramesThrough counts the frames up to and including a period. Frames are numbered from 0, so
    // frame k's own period gives k + 1.
    EXPECT_EQ(FramesThrough(FrameOffset(k)), k + 1) << k;
    if (FrameOffset(k + 1) > FrameOffset(k) + 1) {
      EXPECT_EQ(FramesThrough(FrameOffset(k + 1) - 1), k + 1) << k;
    }
  }
  EXPECT_EQ(FramesThrough(10), 1);
  EXPECT_EQ(FramesThrough(11), 2);
  EXPECT_EQ(FramesThrough(1193181), 102400);
  // One below the largest signed 64-bit value, where a plain product with 102400 would overflow.
  EXPECT_EQ(FramesThrough(9223372036854775806), 791558451748290741);
}

class ReplayFilm : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("plonk-replay-film-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReplayResult Run(const std::string& script, const GameEntry& body) {
    return RunReplay(ParseScript(script), dir_, body);
  }
  DecodedGif Film(const char* name) const { return ReadGif(dir_ / name); }

  fs::path dir_;
};

// Each frame of a film against the screen the game showed at that frame's period.
void ExpectFrames(const DecodedGif& gif, std::int64_t start, std::int64_t last,
                  const std::function<std::vector<std::uint8_t>(std::int64_t)>& screenAt) {
  ASSERT_TRUE(gif.ok);
  const std::int64_t frames = FramesThrough(last - start);
  EXPECT_EQ(gif.Duration(), 2 * frames);
  for (std::int64_t k = 0; k < frames; ++k) {
    // Frames are counted from the film's own start, not from period 0: in a film begun at 100,
    // frame 1 shows period 111.
    const std::int64_t period = start + FrameOffset(k);
    // GIF time runs in hundredths of a second and a film frame lasts two, so frame k is on show at
    // 2 * k.
    const auto* shown = gif.ShownAt(2 * k);
    ASSERT_NE(shown, nullptr) << "frame " << k;
    ASSERT_EQ(*shown, screenAt(period)) << "frame " << k << " at period " << period;
  }
  for (const auto& frame : gif.frames)
    EXPECT_EQ(frame.delay % 2, 0);
}

// A new pixel every 33 periods: the game runs at 0 (three pixels, two tones queued at once),
// then at every multiple of 33, when the queue opens again.
void Counter(Game& g) {
  for (int i = 0;; ++i) {
    g.io.PlotPixel(i % 320, i / 320, 1 + i % 255);
    g.io.PlayTone(30000, 1);
  }
}
std::vector<std::uint8_t> CounterScreen(std::int64_t period) {
  Screen screen;
  // Three pixels are there from period 0 and one more comes at each later multiple of 33: periods
  // 0 to 32 give 3, period 33 gives 4.
  const std::int64_t drawn = 3 + period / 33;
  for (std::int64_t i = 0; i < drawn; ++i)
    screen.PlotPixel(static_cast<double>(i % 320), static_cast<double>(i / 320),
                     static_cast<int>(1 + i % 255));
  return AsVector(screen.Image());
}

TEST_F(ReplayFilm, EveryFrameShowsItsPeriodAndAStopInsideAWaitEndsTheFilm) {
  // Frames fall both between the game's steps and on them (33 * 6 = 198 = FrameOffset(17)).
  const ReplayResult result =
      Run("0 film all\n100 film mid\n250 cut mid\n251 film late\n1000 stop\n", Counter);
  EXPECT_EQ(Summary(result), "stopped at 1000");
  ExpectFrames(Film("all.gif"), 0, 1000, CounterScreen);
  ExpectFrames(Film("mid.gif"), 100, 250, CounterScreen);
  ExpectFrames(Film("late.gif"), 251, 1000, CounterScreen);
  // Every step changes one pixel: one GIF frame per step, each a single pixel after the first.
  const DecodedGif all = Film("all.gif");
  // 1000 / 33 = 30 steps after the first picture. The last, at 990, is still caught, because
  // FrameOffset(85) is 990.
  ASSERT_EQ(all.frames.size(), 1000 / 33 + 1u);
  EXPECT_EQ(all.frames[0].rect.width * all.frames[0].rect.height, 320 * 200);
  EXPECT_EQ(all.frames[1].rect.width * all.frames[1].rect.height, 1);
}

TEST_F(ReplayFilm, LongWaitsMergeAndEndProgramsPeriodIsNotFilmed) {
  const GameEntry body = [](Game& g) {
    g.io.OpenScreen();
    g.io.PlotPixel(0, 0, 1);
    g.io.Pause(1);  // until 576
    g.io.PlotPixel(1, 0, 2);
    g.io.Pause(1);  // until 1152
    g.io.EndProgram();
  };
  const auto screenAt = [](std::int64_t period) {
    Screen screen;
    screen.OpenScreen();
    screen.PlotPixel(0, 0, 1);
    if (period >= 576) screen.PlotPixel(1, 0, 2);
    return AsVector(screen.Image());
  };
  const ReplayResult result =
      Run("0 film a\n300 film b\n700 cut b\n1152 film c\n1152 shot c\n2000 stop\n", body);
  EXPECT_EQ(Summary(result), "ended at 1152");
  ExpectFrames(Film("a.gif"), 0, 1151, screenAt);
  ExpectFrames(Film("b.gif"), 300, 700, screenAt);
  EXPECT_FALSE(fs::exists(dir_ / "c.gif"));
  EXPECT_FALSE(fs::exists(dir_ / "c.png"));

  const DecodedGif a = Film("a.gif");
  ASSERT_EQ(a.frames.size(), 2u);
  // Frame 49 falls at 570 and frame 50 at 582, so frames 0 to 49 show the first picture: 50
  // frames, a delay of 100.
  EXPECT_EQ(a.frames[0].delay, 2 * FramesThrough(575));
  EXPECT_EQ(a.frames[1].rect.left, 1);
  EXPECT_EQ(a.frames[1].rect.width * a.frames[1].rect.height, 1);
}

TEST_F(ReplayFilm, AFatalErrorEndsFilmsBeforeItsPeriod) {
  const GameEntry body = [](Game& g) {
    for (int i = 0;; ++i) {
      g.io.PlotPixel(i, 0, 1);
      g.io.PlayTone(i < 3 ? 440 : 5, 1);  // the third waits until 33; below 37 Hz is an error
    }
  };
  const ReplayResult result = Run("0 film f\n100 stop\n", body);
  EXPECT_EQ(Summary(result), "error at 33: Illegal function call");
  // The body draws its fourth pixel at period 33, just before the tone that fails. That period is
  // not filmed, so three pixels are expected throughout.
  ExpectFrames(Film("f.gif"), 0, 32, [](std::int64_t) {
    Screen screen;
    for (int x = 0; x < 3; ++x)
      screen.PlotPixel(x, 0, 1);
    return AsVector(screen.Image());
  });
}

TEST_F(ReplayFilm, ANameFilmedAgainAfterItsCutReplacesTheFile) {
  const ReplayResult result = Run("0 film x\n50 cut x\n50 film x\n200 stop\n", Counter);
  EXPECT_EQ(Summary(result), "stopped at 200");
  // The first film of this name began at 0 with three pixels; the file left must begin at 50,
  // where four are drawn.
  ExpectFrames(Film("x.gif"), 50, 200, CounterScreen);
}

TEST_F(ReplayFilm, AFilmThatCannotBeWrittenThrowsNamingIt) {
  // A directory in the way fails for every user, even one whom file permissions would not stop.
  fs::create_directories(dir_ / "busy.gif");
  try {
    Run("10 film busy\n100 stop\n", Counter);
    FAIL() << "wrote a film over a directory";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot create " + (dir_ / "busy.gif").string() + ": Is a directory");
  }
}

}  // namespace
}  // namespace plonk

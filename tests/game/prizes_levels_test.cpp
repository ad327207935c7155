// The four level set-ups with their prize icons, the prize's fall and the completion of levels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/levels.hpp"
#include "game_fixture.hpp"
#include "prizes_support.hpp"

namespace plonk::testing {
namespace {

// Bricks 1 to lastStanding stand and the rest are gone.
::testing::AssertionResult BricksUpTo(const GameState& s, int lastStanding) {
  for (int n = 1; n <= 24; ++n) {
    if (s.bricks[n] != (n <= lastStanding ? 1 : 0)) {
      return ::testing::AssertionFailure() << "brick " << n << " is " << s.bricks[n];
    }
  }
  return ::testing::AssertionSuccess();
}

// The frequencies of the tones from index from on.
std::vector<int> Frequencies(const std::vector<ToneRecord>& tones, std::size_t from = 0) {
  std::vector<int> result;
  for (std::size_t i = from; i < tones.size(); ++i)
    result.push_back(tones[i].frequency);
  return result;
}

class LevelSetUp : public GameFixture {
 protected:
  void SetUp() override { OpenGame(); }

  // The prize box outline, x 159..176 and y 8..22, all in colour.
  void ExpectBoxOutline(int colour) {
    EXPECT_TRUE(AllOf(io.GetScreen(), 159, 8, 176, 8, colour));
    EXPECT_TRUE(AllOf(io.GetScreen(), 159, 22, 176, 22, colour));
    EXPECT_TRUE(AllOf(io.GetScreen(), 159, 8, 159, 22, colour));
    EXPECT_TRUE(AllOf(io.GetScreen(), 176, 8, 176, 22, colour));
  }

  // Pixels of the warp icon that no ring reaches, the rings on the centre column, and the
  // centre column's own pixels, which keep what was there.
  void ExpectWarpIcon() {
    const Screen& screen = io.GetScreen();
    ExpectBoxOutline(54);
    EXPECT_EQ(screen.At(160, 9), 27);  // left gradient, outermost column
    EXPECT_EQ(screen.At(160, 21), 27);
    EXPECT_EQ(screen.At(166, 9), 21);  // darkest next to the centre
    EXPECT_EQ(screen.At(168, 9), 21);
    EXPECT_EQ(screen.At(175, 9), 28);  // right gradient, outermost column
    EXPECT_EQ(screen.At(175, 21), 28);
    EXPECT_EQ(screen.At(167, 15), 20);  // ring of radius 0
    EXPECT_EQ(screen.At(167, 13), 22);  // radius 2
    EXPECT_EQ(screen.At(167, 11), 24);  // radius 4
    EXPECT_EQ(screen.At(167, 10), 26);  // radius 6
    EXPECT_EQ(screen.At(167, 12), 0);
    EXPECT_EQ(screen.At(167, 14), 0);
  }
};

TEST_F(LevelSetUp, Level1BlanksTheBoxAndShowsTheLaser) {
  g.state.bricks.fill(1);
  g.state.ballX = 77;
  io.FillBox(150, 7, 180, 23, 99);  // leftovers in and around the prize box

  ASSERT_EQ(Run([&] { SetUpLevel1(g); }), End::Returned);

  EXPECT_TRUE(BricksUpTo(g.state, 6));
  EXPECT_EQ(g.state.ballX, 77);  // no serve of its own
  ExpectBoxOutline(4);
  const Screen& screen = io.GetScreen();
  EXPECT_TRUE(AllOf(screen, 166, 11, 166, 16, 12));  // the beam
  EXPECT_TRUE(AllOf(screen, 166, 17, 166, 19, 7));   // the emitter
  EXPECT_TRUE(AllOf(screen, 166, 20, 166, 21, 8));
  EXPECT_TRUE(AllOf(screen, 165, 19, 165, 21, 24));
  EXPECT_TRUE(AllOf(screen, 167, 19, 167, 21, 7));
  EXPECT_TRUE(AllOf(screen, 160, 9, 164, 21, 0));  // the rest of the interior is blank
  EXPECT_TRUE(AllOf(screen, 168, 9, 175, 21, 0));
  EXPECT_TRUE(AllOf(screen, 166, 9, 166, 10, 0));
  EXPECT_EQ(screen.At(158, 8), 99);  // outside the box nothing is touched
  EXPECT_TRUE(TextAt(screen, 3, 24, "laser", 12));
  EXPECT_EQ(Frequencies(Tones()), (std::vector<int>{40, 80, 120, 160, 200, 240}));
}

TEST_F(LevelSetUp, Level2SetsTheLasersServesAndShowsTheMissileLauncher) {
  g.state.level = 2;
  g.state.lasers = 1;
  g.state.missiles = 1;
  g.state.ballX = 77;
  g.state.ballSpeed = 2;

  ASSERT_EQ(Run([&] { SetUpLevel2(g); }), End::Returned);

  EXPECT_EQ(g.state.lasers, 2);
  EXPECT_EQ(g.state.missiles, 1);
  EXPECT_EQ(g.state.ballX, 162);
  EXPECT_EQ(g.state.ballY, 150);
  EXPECT_EQ(g.state.ballSpeed, 0);
  EXPECT_TRUE(BricksUpTo(g.state, 12));
  ExpectBoxOutline(139);
  const Screen& screen = io.GetScreen();
  EXPECT_EQ(screen.At(168, 9), 22);   // the tip
  EXPECT_EQ(screen.At(168, 10), 26);  // on the inner outline
  EXPECT_EQ(screen.At(166, 10), 22);
  EXPECT_EQ(screen.At(165, 11), 22);  // the outer outline
  EXPECT_EQ(screen.At(171, 19), 22);
  EXPECT_EQ(screen.At(166, 15), 27);  // the body
  EXPECT_EQ(screen.At(170, 19), 27);
  EXPECT_TRUE(AllOf(screen, 168, 11, 170, 14, 29));  // the highlight
  EXPECT_TRUE(AllOf(screen, 168, 16, 168, 21, 20));  // the exhaust over the body
  EXPECT_TRUE(AllOf(screen, 162, 20, 162, 21, 20));  // the fins
  EXPECT_TRUE(AllOf(screen, 163, 18, 163, 20, 20));
  EXPECT_TRUE(AllOf(screen, 164, 17, 164, 19, 20));
  EXPECT_TRUE(AllOf(screen, 172, 17, 172, 19, 20));
  EXPECT_TRUE(AllOf(screen, 173, 18, 173, 20, 20));
  EXPECT_TRUE(AllOf(screen, 174, 20, 174, 21, 20));
  EXPECT_TRUE(TextAt(screen, 3, 24, "missile launcher", 43));
  // The frame came after the stock: the panel shows the two shots.
  EXPECT_TRUE(TextAt(screen, 1, 2, "2", 12));
  EXPECT_EQ(Tones().size(), 12u);
}

TEST_F(LevelSetUp, Level3SetsTheMissilesKeepsTheLasersAndShowsTheWarp) {
  g.state.level = 3;
  g.state.lasers = 1;
  g.state.missiles = 0;

  ASSERT_EQ(Run([&] { SetUpLevel3(g); }), End::Returned);

  EXPECT_EQ(g.state.lasers, 1);
  EXPECT_EQ(g.state.missiles, 2);
  EXPECT_EQ(g.state.ballX, 162);
  EXPECT_TRUE(BricksUpTo(g.state, 18));
  ExpectWarpIcon();
  EXPECT_TRUE(TextAt(io.GetScreen(), 3, 24, "Warp last level!", 9));
  EXPECT_TRUE(TextAt(io.GetScreen(), 2, 2, "2", 43));
  EXPECT_EQ(Tones().size(), 18u);
}

struct Level4Case {
  float stage;
  const char* caption;
};

class Level4SetUp : public LevelSetUp, public ::testing::WithParamInterface<Level4Case> {};

TEST_P(Level4SetUp, FillsTheWallAndNamesWhatComesNext) {
  g.state.level = 4;
  g.state.stage = GetParam().stage;
  g.state.lasers = 0;
  g.state.missiles = 0;
  g.state.ballX = 77;

  ASSERT_EQ(Run([&] { SetUpLevel4(g); }), End::Returned);

  EXPECT_EQ(g.state.lasers, 0);  // no stock for the last level
  EXPECT_EQ(g.state.missiles, 0);
  EXPECT_EQ(g.state.ballX, 162);
  EXPECT_TRUE(BricksUpTo(g.state, 24));
  ExpectWarpIcon();
  EXPECT_TRUE(TextAt(io.GetScreen(), 3, 24, GetParam().caption, 9));
  EXPECT_EQ(Tones().size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(Stages, Level4SetUp,
                         ::testing::Values(Level4Case{1, "Warp to stage 2 "},
                                           Level4Case{2, "Warp to stage 3 "},
                                           Level4Case{3, "Warp to stage 4 "},
                                           Level4Case{4, "Win the Game!   "}));

TEST_F(LevelSetUp, Levels3And4DrawTheSameIcon) {
  g.state.level = 3;
  ASSERT_EQ(Run([&] { SetUpLevel3(g); }), End::Returned);
  std::vector<std::uint8_t> level3;
  for (int y = 8; y <= 22; ++y) {
    for (int x = 159; x <= 176; ++x)
      level3.push_back(Pixel(x, y));
  }
  io.FillBox(159, 8, 176, 22, 0);
  g.state.level = 4;
  ASSERT_EQ(Run([&] { SetUpLevel4(g); }), End::Returned);
  std::size_t i = 0;
  for (int y = 8; y <= 22; ++y) {
    for (int x = 159; x <= 176; ++x)
      EXPECT_EQ(Pixel(x, y), level3[i++]) << x << ", " << y;
  }
}

struct DropCase {
  std::int16_t level;
  float soundOn;
  int firstY;
  std::size_t frames;
};

class Drop : public GameFixture, public ::testing::WithParamInterface<DropCase> {};

// The box's contents are captured, the box emptied, and the icon falls over the paddle's middle
// one pixel per silent half-tick tone, leaving nothing behind.
TEST_P(Drop, PrizeFallsOntoThePaddle) {
  const DropCase& c = GetParam();
  OpenGame();
  g.state.soundOn = c.soundOn;
  g.state.level = c.level;
  g.state.paddleX = 60;
  io.DrawBox(159, 8, 176, 22, 4);
  io.PlotPixel(160, 9, 12);   // the interior's top-left pixel
  io.PlotPixel(175, 21, 13);  // and its bottom-right one
  const int x = 60 + 39;
  std::vector<std::pair<int, int>> strip;
  for (int y = 40; y <= 185; ++y)
    strip.emplace_back(x, y);
  PixelWatch watch(host, io.GetScreen(), 2000, strip);
  QueueTwoSilentTicks(io);

  ASSERT_EQ(Run([&] { DropPrize(g, g.state.laserIcon); }), End::Returned);

  const ImageBuffer& icon = g.state.laserIcon;
  EXPECT_EQ(icon[0] | icon[1] << 8, 16 * 8);
  EXPECT_EQ(icon[2] | icon[3] << 8, 13);
  EXPECT_EQ(IconPixel(icon, 0, 0), 12);
  EXPECT_EQ(IconPixel(icon, 15, 12), 13);
  EXPECT_TRUE(AllOf(io.GetScreen(), 160, 9, 175, 21, 0));
  EXPECT_EQ(Pixel(159, 8), 4);  // the outline stays
  // The icon's top-left pixel went from firstY down to 165.
  int highest = -1;
  int lowest = -1;
  for (std::size_t i = 0; i < strip.size(); ++i) {
    if (watch.Seen(i, 12)) {
      if (highest < 0) highest = strip[i].second;
      lowest = strip[i].second;
    }
  }
  EXPECT_EQ(highest, c.firstY);
  EXPECT_EQ(lowest, 165);
  EXPECT_TRUE(AllOf(io.GetScreen(), x, 40, x + 17, 185, 0));
  // Silent whatever the sound switch says.
  EXPECT_EQ(TonesOf(Tones(), 2), std::vector<Tone>(c.frames, Tone{30000, 16}));
}

INSTANTIATE_TEST_SUITE_P(Levels, Drop,
                         ::testing::Values(DropCase{2, 1, 57, 109}, DropCase{3, 0, 66, 100}));

class CompleteLevelTest : public GameFixture {
 protected:
  void SetUp() override {
    OpenGame();
    g.state.stage = 1;
    g.state.paddleX = 60;
  }
};

TEST_F(CompleteLevelTest, Level1WonDropsTheLaserAndSetsUpLevel2) {
  g.state.level = 1;
  ASSERT_EQ(Run([&] { SetUpLevel1(g); }), End::Returned);
  const std::size_t before = Tones().size();

  ASSERT_EQ(Run([&] { CompleteLevel(g); }), End::Returned);

  EXPECT_EQ(g.state.level, 2);
  EXPECT_EQ(g.state.lasers, 2);
  EXPECT_TRUE(BricksUpTo(g.state, 12));
  EXPECT_EQ(IconPixel(g.state.laserIcon, 6, 2), 12);  // the beam as it stood in the box
  EXPECT_TRUE(TextAt(io.GetScreen(), 3, 24, "missile launcher", 43));
  const auto tones = TonesOf(Tones(), before);
  ASSERT_EQ(tones.size(), 109u + 12u);
  EXPECT_EQ(std::vector<Tone>(tones.begin(), tones.begin() + 109),
            std::vector<Tone>(109, Tone{30000, 16}));
  EXPECT_EQ(g.state.stageCleared, 0);
}

TEST_F(CompleteLevelTest, Level2WonDropsTheMissileLauncherAndSetsUpLevel3) {
  g.state.level = 2;
  ASSERT_EQ(Run([&] { SetUpLevel2(g); }), End::Returned);
  const std::size_t before = Tones().size();

  ASSERT_EQ(Run([&] { CompleteLevel(g); }), End::Returned);

  EXPECT_EQ(g.state.level, 3);
  EXPECT_EQ(g.state.missiles, 2);
  EXPECT_TRUE(BricksUpTo(g.state, 18));
  // The missile is the launcher's picture, tip and all.
  EXPECT_EQ(IconPixel(g.state.missileIcon, 8, 0), 22);
  EXPECT_EQ(IconPixel(g.state.missileIcon, 8, 1), 26);
  EXPECT_TRUE(TextAt(io.GetScreen(), 3, 24, "Warp last level!", 9));
  EXPECT_EQ(Tones().size() - before, 100u + 18u);
}

TEST_F(CompleteLevelTest, Level3WonAnnouncesTheLastLevelAndSetsUpLevel4) {
  g.state.level = 3;
  Press(40, Char('x'));

  ASSERT_EQ(Run([&] { CompleteLevel(g); }), End::Returned);

  EXPECT_EQ(g.state.level, 4);
  EXPECT_TRUE(BricksUpTo(g.state, 24));
  EXPECT_TRUE(TextAt(io.GetScreen(), 3, 24, "Warp to stage 2 ", 9));
  ASSERT_EQ(Tones().size(), 17u + 24u);
  EXPECT_EQ(Tones()[0].frequency, 401);
  EXPECT_EQ(Tones()[0].queued, 40);  // the zoom waited for the key
  EXPECT_EQ(keyboard.Waiting(), 1u);
}

TEST_F(CompleteLevelTest, Level4WonClosesTheStage) {
  g.state.level = 4;

  ASSERT_EQ(Run([&] { CompleteLevel(g); }), End::Returned);

  EXPECT_EQ(g.state.level, 5);
  EXPECT_EQ(g.state.stage, 2);
  EXPECT_EQ(g.state.stageCleared, 1);
  EXPECT_TRUE(TextAt(io.GetScreen(), 12, 6, "You win, good job!", 11));
  ASSERT_EQ(Tones().size(), 17u + 16u);  // the zoom, then the fanfare
  EXPECT_EQ(Tones()[16].frequency, 553);
  EXPECT_EQ(Tones()[17].frequency, 150);
}

TEST_F(CompleteLevelTest, FourthStageWonEndsTheRunOnTheChampionScreen) {
  g.state.level = 4;
  g.state.stage = 4;

  EXPECT_EQ(Run([&] { CompleteLevel(g); }), End::ProgramEnded);

  EXPECT_EQ(g.state.stage, 5);
  EXPECT_EQ(g.state.stageCleared, 1);
  EXPECT_TRUE(TextAt(io.GetScreen(), 12, 1, "Tell Quil you won...", 9));
}

}  // namespace
}  // namespace plonk::testing

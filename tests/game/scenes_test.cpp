// The scenes that close a level or a stage: the warp animations, the win message, the fanfare
// and the champion screen.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/scenes/scenes.hpp"
#include "game_fixture.hpp"
#include "prizes_support.hpp"

namespace plonk::testing {
namespace {

// The zoom's rising tones with the sound on, one clock tick each.
const std::vector<int> kZoomFrequencies = {401, 403, 406, 410, 415, 421, 428, 436, 445,
                                           455, 466, 478, 491, 505, 520, 536, 553};

// Each frequency is 400 plus the pass's radius, the sum 1 + 2 + ... up to the pass number: the
// fifth is 400 + 15 = 415, the last 400 + 153 = 553. The offset shifts them all alike and leaves
// the lengths alone.
std::vector<Tone> ZoomTones(int offset) {
  std::vector<Tone> tones;
  for (int f : kZoomFrequencies)
    tones.push_back({f + offset, 33});
  return tones;
}

class WarpScene : public GameFixture {
 protected:
  // The scenes take the icon from the screen, so it must be drawn before they run. The box is 18
  // by 15 pixels, with its centre at (8, 7) from its top left corner.
  void SetUp() override {
    OpenGame();
    g.state.stage = 1;
    // A stand-in for the warp icon in the prize box: its outline and its centre.
    io.DrawBox(159, 8, 176, 22, 54);
    io.PlotPixel(167, 15, 20);
  }
};

struct MessageCase {
  float stage;
  const char* first;
  const char* second;
};

class LastLevelMessage : public WarpScene, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(LastLevelMessage, IconJumpsAndTheMessageWaitsForAKey) {
  g.state.stage = GetParam().stage;

  // No key is queued, so the scene is still waiting at period 500 and the run is stopped instead
  // of returning.
  ASSERT_EQ(Run([&] { AnnounceLastLevel(g); }, 500), End::Stopped);

  const Screen& screen = io.GetScreen();
  EXPECT_TRUE(AllOf(screen, 159, 8, 176, 22, 0));  // the prize left the prize strip
  // The icon moves 9 pixels left and 91 down: its corner from (159, 8) to (150, 99), its centre
  // from (167, 15) to (158, 106).
  EXPECT_EQ(Pixel(150, 99), 54);                   // and stands in the field
  EXPECT_EQ(Pixel(167, 113), 54);
  EXPECT_EQ(Pixel(158, 106), 20);
  EXPECT_TRUE(TextAt(screen, 7, 5, GetParam().first, 9));
  // The inner ring's bottom edge runs along the second row's lowest pixel row.
  EXPECT_TRUE(TextAt(screen, 8, 5, GetParam().second, 9, 7));
  // The inner ring hugs the text: 25 characters from column 5 cover x 32 to 231, and rows 7 and 8
  // cover y 48 to 63. Its sides therefore lie at x 31 and 232 and its top at y 47, while its
  // bottom shares y 63 with the text. The outer ring is one pixel further out.
  EXPECT_TRUE(AllOf(screen, 31, 63, 232, 63, 73));
  EXPECT_EQ(Pixel(31, 47), 73);
  EXPECT_EQ(Pixel(232, 63), 73);
  EXPECT_EQ(Pixel(30, 46), 121);
  EXPECT_EQ(Pixel(233, 64), 121);
  EXPECT_TRUE(Tones().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stages, LastLevelMessage,
    ::testing::Values(MessageCase{2, "Here comes the last level", " of stage  2 !          "},
                      MessageCase{3, "Here comes the last level", " of stage  3 !          "},
                      MessageCase{4, "Get ready for the last   ", "     level in the game!  "}));

// An empty keyAt means that no key is pressed at all; zoomStarts is the period at which the first
// zoom tone is queued.
struct WaitCase {
  float autoplay;
  std::optional<std::int64_t> keyAt;
  std::int64_t zoomStarts;
};

class LastLevelWait : public WarpScene, public ::testing::WithParamInterface<WaitCase> {};

// The zoom follows the key, or two seconds in autoplay; the key stays queued for the play loop.
TEST_P(LastLevelWait, ZoomFollowsTheWait) {
  const WaitCase& c = GetParam();
  g.state.autoplay = c.autoplay;
  if (c.keyAt) Press(*c.keyAt, Char('x'));

  ASSERT_EQ(Run([&] { AnnounceLastLevel(g); }), End::Returned);

  // An assertion that stops the test here, since the next line reads the first tone.
  ASSERT_EQ(TonesOf(Tones()), ZoomTones(0));
  EXPECT_EQ(Tones()[0].queued, c.zoomStarts);
  EXPECT_TRUE(AllOf(io.GetScreen(), 0, 0, 319, 199, 0));
  if (c.keyAt) {
    EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('x'));
  }
}

// A key at 300 starts the zoom at 300. Autoplay without a key waits 36 ticks of 32 periods, which
// is 1152, and a key at 100 cuts that wait short.
INSTANTIATE_TEST_SUITE_P(Waits, LastLevelWait,
                         ::testing::Values(WaitCase{0, 300, 300}, WaitCase{1, std::nullopt, 1152},
                                           WaitCase{1, 100, 100}));

// The first watched pixel is the corner of the message's inner ring. If it never takes colour 73,
// the message was never drawn, not even briefly.
TEST_F(WarpScene, StageWonJumpsAndZoomsWithoutMessageOrWait) {
  PixelWatch watch(host, io.GetScreen(), 700, {{31, 47}, {150, 99}});

  ASSERT_EQ(Run([&] { CelebrateStage(g); }), End::Returned);

  const ImageBuffer& icon = g.state.warpIcon;
  // The image starts with two 16-bit words, low byte first: the width in bits, 18 pixels * 8 =
  // 144, then the height in rows.
  EXPECT_EQ(icon[0] | icon[1] << 8, 18 * 8);
  EXPECT_EQ(icon[2] | icon[3] << 8, 15);
  EXPECT_EQ(IconPixel(icon, 0, 0), 54);
  EXPECT_EQ(IconPixel(icon, 8, 7), 20);
  EXPECT_FALSE(watch.Seen(0, 73));
  ASSERT_EQ(TonesOf(Tones()), ZoomTones(0));
  // A first tone at period 0 shows that nothing was waited for.
  EXPECT_EQ(Tones()[0].queued, 0);
  EXPECT_TRUE(AllOf(io.GetScreen(), 0, 0, 319, 199, 0));
}

// The square ring grows out from the icon's box, so at r 15 its left side is at 150 - 15 = 135.
// The circles are centred on the icon's centre, x 158: radius 153 reaches 311, and a third of it,
// 51, reaches 209.
TEST_F(WarpScene, ZoomDrawsTheSquareRingAndTheGreyCircles) {
  // At the fifth pass (r 15) and at the last (r 153, a 17): each is seen during its own tone.
  PixelWatch watch(
      host, io.GetScreen(), 700,
      {{135, 106}, {311, 106}, {234, 106}, {209, 106}, {196, 106}, {188, 106}, {183, 106}});

  ASSERT_EQ(Run([&] { CelebrateStage(g); }), End::Returned);
  ASSERT_EQ(Tones().size(), 17u);

  EXPECT_EQ(watch.At(0, Tones()[4].queued - 1), 54);
  const std::int64_t last = Tones()[16].queued - 1;
  const int colours[] = {29, 29, 26, 25, 24, 23};  // radius r, r/2, ..., r/6
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(watch.At(i + 1, last), colours[i]) << i;
}

// With the sound off the tones are still queued at their usual lengths, so the scene keeps its
// pace. The offset brings the highest to 553 + 29447 = 30000 and the lowest to 29848.
TEST_F(WarpScene, SoundOffLiftsTheZoomOutOfHearing) {
  g.state.soundOn = 0;
  ASSERT_EQ(Run([&] { CelebrateStage(g); }), End::Returned);
  EXPECT_EQ(TonesOf(Tones()), ZoomTones(29447));
  EXPECT_EQ(Tones().back().frequency, 30000);
}

struct WinCase {
  float autoplay;
  const char* first;
  const char* second;
};

class WinMessage : public GameFixture, public ::testing::WithParamInterface<WinCase> {};

TEST_P(WinMessage, TellsWhoWon) {
  OpenGame();
  g.state.autoplay = GetParam().autoplay;
  // A mark outside the message, which would vanish if the scene cleared the screen.
  io.PlotPixel(0, 0, 5);

  ShowWinMessage(g);

  EXPECT_TRUE(TextAt(io.GetScreen(), 12, 6, GetParam().first, 11));
  EXPECT_TRUE(TextAt(io.GetScreen(), 13, 6, GetParam().second, 11));
  EXPECT_EQ(Pixel(0, 0), 5);  // nothing is cleared
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WinMessage,
    ::testing::Values(WinCase{0, "You win, good job!", " you're quick !!!!!            "},
                      WinCase{1, "You win, good job.", "                Cheater!!!     "}));

struct FanfareCase {
  float soundOn;
  int offset;
};

class Fanfare : public GameFixture, public ::testing::WithParamInterface<FanfareCase> {};

// The lengths add up to 1551 periods, which is 47 ticks at 33 periods each.
TEST_P(Fanfare, SixteenNotesOfFortySevenTicks) {
  OpenGame();
  g.state.soundOn = GetParam().soundOn;
  const int o = GetParam().offset;

  ASSERT_EQ(Run([&] { PlayFanfare(g); }), End::Returned);

  // The thirteenth note is the rest. It stays at 30000 in both modes, while the offset lifts the
  // others, such as 150 to 30150.
  const std::vector<Tone> expected = {
      {150 + o, 198}, {200 + o, 33},  {300 + o, 33},  {450 + o, 33},
      {600 + o, 132}, {300 + o, 132}, {350 + o, 33},  {450 + o, 33},
      {550 + o, 33},  {600 + o, 165}, {450 + o, 99},  {400 + o, 66},
      {30000, 165},   {400 + o, 132}, {350 + o, 132}, {300 + o, 132}};
  EXPECT_EQ(TonesOf(Tones()), expected);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, Fanfare,
                         ::testing::Values(FanfareCase{1, 0}, FanfareCase{0, 30000}));

struct ChampionCase {
  float autoplay;
  float soundOn;
};

class Champion : public GameFixture, public ::testing::WithParamInterface<ChampionCase> {
 protected:
  void SetUp() override {
    OpenGame();
    g.state.stage = 5;
    g.state.autoplay = GetParam().autoplay;
    g.state.soundOn = GetParam().soundOn;
    // Without this fill the blank-row checks would pass even if the scene never cleared the
    // screen.
    io.FillBox(0, 0, 319, 199, 7);  // whatever the last stage left
  }
};

// Seen during the closing fifteen-second pause.
TEST_P(Champion, Screen) {
  // Period 6000 falls in the closing pause: the tones before it add up to 2196 periods with the
  // sound on and 1980 with it off, and the pause lasts 273 ticks of 32 periods.
  ASSERT_EQ(Run([&] { ShowChampion(g); }, 6000), End::Stopped);

  const Screen& screen = io.GetScreen();
  // Takes text rows counted from 1, both ends included, at 8 pixels each: rows 5 to 11 are y 32 to
  // 87.
  const auto blankRows = [&](int first, int last) {
    return AllOf(screen, 0, 8 * (first - 1), 319, 8 * last - 1, 0);
  };
  EXPECT_TRUE(blankRows(2, 2));
  // The two texts differ in length, so the blank ranges differ too; either way, all 25 rows are
  // checked.
  if (g.state.autoplay == 0) {
    EXPECT_TRUE(TextAt(screen, 1, 1, "     YOU ARE THE ULTIMATE CHAMPION!     ", 14));
    EXPECT_TRUE(TextAt(screen, 3, 1, "Secret: during game, hold down ALT key  ", 8));
    EXPECT_TRUE(TextAt(screen, 4, 1, " while typing 2 5 0 for autoplay.       ", 8));
    EXPECT_TRUE(blankRows(5, 11));
  } else {
    EXPECT_TRUE(TextAt(screen, 1, 1, "     YOU ARE THE ULTIMATE CHAMPION      ", 2));
    EXPECT_TRUE(TextAt(screen, 3, 1, "...NOT! Try to beat it without cheating!", 10));
    EXPECT_TRUE(blankRows(4, 4));
    EXPECT_TRUE(TextAt(screen, 5, 1, "Except for this cheat: hold down ALT    ", 8));
    EXPECT_TRUE(TextAt(screen, 6, 1, "   key and type 2 5 1 for faster Paddle.", 8));
    EXPECT_TRUE(blankRows(7, 11));
  }
  EXPECT_TRUE(TextAt(screen, 12, 1, "Tell Quil you won...                    ", 9));
  EXPECT_TRUE(TextAt(screen, 13, 1, "         and he might give you a nickel!", 9));
  EXPECT_TRUE(blankRows(14, 25));
}

TEST_P(Champion, Tunes) {
  ASSERT_EQ(Run([&] { ShowChampion(g); }, 6000), End::Stopped);

  std::vector<Tone> expected;
  // The tones depend on the sound setting alone, not on autoplay. With the sound off the notes are
  // left out, unlike the fanfare's, which are raised in pitch, and three long silent tones remain.
  if (g.state.soundOn == 1) {
    expected = {{30000, 990}, {400, 99},    {600, 132}, {450, 165},  {600, 264}, {300, 3},
                {200, 66},    {30000, 165}, {200, 66},  {30000, 16}, {200, 66},  {30000, 16},
                {200, 66},    {30000, 16},  {200, 66},  {30000, 990}};
  } else {
    expected = {{30000, 990}, {30000, 990}, {30000, 990}};
  }
  EXPECT_EQ(TonesOf(Tones()), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, Champion,
                         ::testing::Values(ChampionCase{0, 1}, ChampionCase{1, 1},
                                           ChampionCase{0, 0}, ChampionCase{1, 0}));

class ChampionEnd : public GameFixture {
 protected:
  void SetUp() override { OpenGame(); }
};

TEST_F(ChampionEnd, EndsAfterFifteenSeconds) {
  ASSERT_EQ(Run([&] { ShowChampion(g); }), End::ProgramEnded);
  const std::int64_t pauseFrom = Tones().back().queued;
  // The division drops the part of a tick already gone when the pause begins. A pause from period
  // 2500 starts in tick 78 and ends at 32 * (78 + 273) = 11232.
  EXPECT_EQ(io.Now(), 32 * (pauseFrom / 32 + 273));
}

// Period 4000 lies within the closing pause, so the key ends the program there, long before the
// fifteen seconds are up.
TEST_F(ChampionEnd, EndsAtAKeyPress) {
  Press(4000, Char(' '));
  ASSERT_EQ(Run([&] { ShowChampion(g); }), End::ProgramEnded);
  EXPECT_EQ(io.Now(), 4000);
}

}  // namespace
}  // namespace plonk::testing

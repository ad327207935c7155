#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game/ball/ball.hpp"
#include "game/flow/flow.hpp"
#include "game/game.hpp"
#include "game/playfield/playfield.hpp"
#include "game_fixture.hpp"

namespace plonk::testing {
namespace {

class FlowTest : public GameFixture {
 protected:
  void SetUp() override { OpenGame(); }

  // How many pixels of the text cells of row from column first to last have the colour.
  int RowPixels(int row, int first, int last, int colour) const {
    int count = 0;
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
      for (int x = 8 * (first - 1); x < 8 * last; ++x)
        count += Pixel(x, y) == colour;
    }
    return count;
  }

  // The colour most used by the title caption's cells, or -1 when they are blank.
  int CaptionColour() const {
    std::map<int, int> counts;
    for (int y = 32; y < 40; ++y) {
      for (int x = 64; x < 224; ++x) {
        if (Pixel(x, y) != 0) ++counts[Pixel(x, y)];
      }
    }
    int best = -1;
    int most = 0;
    for (const auto& [colour, count] : counts) {
      if (count > most) {
        best = colour;
        most = count;
      }
    }
    return best;
  }

  std::vector<int> Frequencies(std::size_t first = 0) const {
    std::vector<int> out;
    for (std::size_t i = first; i < Tones().size(); ++i)
      out.push_back(Tones()[i].frequency);
    return out;
  }
};

// A stage in play at level 1: the ball stuck (it stays put) well away from everything.
class PlayLoopTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    GameState& s = g.state;
    s.stage = 1;
    s.level = 1;
    s.lives = 2;
    s.paddleX = 120;
    for (int n = 1; n <= 6; ++n)
      s.bricks[n] = 1;
    PlaceBall(162, 120, 270);
    DrawFrame(g);
    DrawWall(g);
    MovePaddle(g, 0);
  }

  void PlaceBall(float x, float y, float angle, float speed = 0) {
    g.state.ballX = x;
    g.state.ballY = y;
    g.state.ballAngle = angle;
    g.state.ballSpeed = speed;
  }

  // A little after the virtual clock (a stopped run leaves it ahead of the game's own).
  std::int64_t Soon() const { return std::max(io.Now(), host.Period()) + 20; }

  // Presses the key a little later and runs the loop a while after it.
  End PressAndPlay(Key key, std::int64_t playFor = 60) {
    const std::int64_t at = Soon();
    Press(at, key);
    return Play(at + playFor);
  }
  End AltAndPlay(int code) {
    const std::int64_t at = Soon();
    Alt(at, code);
    return Play(at + 60);
  }
  End Play(std::int64_t stopAt) {
    flow.reset();
    return Run([&] { flow = PlayLoop(g); }, stopAt);
  }

  std::optional<Flow> flow;
};

TEST_F(FlowTest, StageCaptionShowsForASecond) {
  g.state.stage = 3;
  ASSERT_EQ(Run([&] { StartStage(g); }, 400), End::Stopped);
  EXPECT_EQ(RowPixels(12, 4, 16, 53), 0);  // thirteen blanks
  for (int column = 17; column <= 21; ++column)
    EXPECT_GT(RowPixels(12, column, column, 53), 0);
  EXPECT_EQ(RowPixels(12, 22, 22, 53), 0);
  EXPECT_GT(RowPixels(12, 23, 23, 53), 0);  // the digit
  EXPECT_EQ(RowPixels(12, 24, 24, 53), 0);
  EXPECT_TRUE(Tones().empty());
}

TEST_F(FlowTest, StageStartResetsTheStageAndBuildsLevelOne) {
  GameState& s = g.state;
  s.stage = 2;
  s.stageCleared = 1;
  s.lives = -1;
  s.lasers = 2;
  s.missiles = 1;
  s.level = 5;
  s.paddleX = 7;
  s.autoplay = 1;
  s.fastPaddle = 1;
  s.soundOn = 0;
  for (int n = 1; n <= 24; ++n)
    s.bricks[n] = 1;
  io.FillBox(0, 0, 319, 199, 99);
  ASSERT_EQ(Run([&] { StartStage(g); }), End::Returned);

  EXPECT_EQ(s.stage, 2);
  EXPECT_EQ(s.stageCleared, 0);
  EXPECT_EQ(s.lives, 2);
  EXPECT_EQ(s.lasers, 0);
  EXPECT_EQ(s.missiles, 0);
  EXPECT_EQ(s.level, 1);
  EXPECT_EQ(s.paddleX, 120);
  EXPECT_EQ(s.ballX, 162);
  EXPECT_EQ(s.ballY, 150);
  EXPECT_EQ(s.autoplay, 1);
  EXPECT_EQ(s.fastPaddle, 1);
  EXPECT_EQ(s.soundOn, 0);
  for (int n = 1; n <= 24; ++n)
    EXPECT_EQ(s.bricks[n], n <= 6 ? 1 : 0) << n;

  // The wall is built after the one-second caption, its tones out of hearing.
  ASSERT_EQ(Tones().size(), 6u);
  EXPECT_EQ(Tones()[0].queued, 18 * 32);
  EXPECT_EQ(Tones()[0].frequency, 40 + 29040);
  EXPECT_EQ(Pixel(30, 34), 32);
  EXPECT_EQ(Pixel(30, 44), 0);
  EXPECT_EQ(RowPixels(12, 17, 21, 53), 0);  // the field is cleared
  EXPECT_GT(RowPixels(3, 24, 28, 12), 0);   // "laser"
  EXPECT_EQ(RowPixels(3, 29, 39, 99), 0);   // the rest of the caption field
  EXPECT_EQ(Pixel(160, 186), 0);            // the paddle waits for the play to resume
}

TEST_F(FlowTest, ResumePlayRepaintsAndClearsTheHelpText) {
  GameState& s = g.state;
  s.level = 1;
  s.lives = 2;
  s.paddleX = 120;
  s.bricks[1] = 1;
  io.PlotPixel(200, 100, 99);
  ResumePlay(g);
  EXPECT_EQ(Pixel(200, 100), 99);  // nothing is cleared on a plain resume
  EXPECT_EQ(Pixel(23, 100), 21);
  EXPECT_EQ(Pixel(30, 34), 32);
  EXPECT_EQ(Pixel(144, 186), 10);

  s.fromHelp = 1;
  ResumePlay(g);
  EXPECT_EQ(s.fromHelp, 0);
  EXPECT_EQ(Pixel(200, 100), 0);
  EXPECT_EQ(Pixel(30, 34), 32);
  EXPECT_EQ(Pixel(144, 186), 10);
}

TEST_F(PlayLoopTest, ArrowsMoveThePaddleWithinItsBounds) {
  struct Case {
    float fast;
    std::int16_t from;
    KeyKind key;
    std::int16_t to;
  };
  const Case cases[] = {
      {0, 0, KeyKind::Left, 0},
      {0, 6, KeyKind::Left, 0},
      {0, 120, KeyKind::Right, 126},
      {0, 234, KeyKind::Right, 240},
      {0, 240, KeyKind::Right, 240},
      {1, 6, KeyKind::Left, 6},
      {1, 12, KeyKind::Left, 0},
      {1, 114, KeyKind::Left, 102},
      {1, 228, KeyKind::Right, 240},
      {1, 234, KeyKind::Right, 234},
      {1, 222, KeyKind::Right, 234},
      // Autoplay leaves the paddle on any pixel: a step that would cross 0 or 240 is not taken.
      {0, 3, KeyKind::Left, 3},
      {0, 7, KeyKind::Left, 1},
      {0, 237, KeyKind::Right, 237},
      {1, 9, KeyKind::Left, 9},
      {1, 13, KeyKind::Left, 1},
      {1, 231, KeyKind::Right, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fast << " " << c.from);
    g.state.fastPaddle = c.fast;
    g.state.paddleX = c.from;
    MovePaddle(g, 0);
    ASSERT_EQ(PressAndPlay(Named(c.key)), End::Stopped);
    EXPECT_EQ(g.state.paddleX, c.to);
    EXPECT_EQ(Pixel(24 + c.to, 186), 10);
    EXPECT_EQ(Pixel(24 + c.to + 47, 186), 10);
  }
}

TEST_F(PlayLoopTest, LettersAreCaseSensitive) {
  for (char c : {'S', 'H', 'x', 'P'}) {
    ASSERT_EQ(PressAndPlay(Char(c)), End::Stopped);
    EXPECT_EQ(g.state.soundOn, 1);
    EXPECT_EQ(g.state.fromHelp, 0);
    EXPECT_EQ(g.state.ballAngle, 270);
  }
  ASSERT_EQ(PressAndPlay(Char('s')), End::Stopped);
  EXPECT_EQ(g.state.soundOn, 0);
  ASSERT_EQ(PressAndPlay(Char('s')), End::Stopped);
  EXPECT_EQ(g.state.soundOn, 1);
}

TEST_F(PlayLoopTest, DownServesOnlyAStuckBall) {
  PlaceBall(100, 100, 90);
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Down)), End::Stopped);
  EXPECT_EQ(g.state.ballAngle, 90);
  EXPECT_NEAR(g.state.ballX, 100, 3);

  PlaceBall(100, 100, -181);
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Down)), End::Stopped);
  EXPECT_NEAR(g.state.ballX, 162, 1);
  EXPECT_LE(std::fabs(g.state.ballAngle), 54);
}

TEST_F(PlayLoopTest, ShotsNeedAStockAndDoNothingWithout) {
  GameState& s = g.state;
  s.level = 3;
  DrawFrame(g);
  io.PlotPixel(164, 185, 99);  // inside the paddle's face
  io.PlotPixel(30, 52, 99);    // on the place of a gone brick
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Up)), End::Stopped);
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Enter)), End::Stopped);
  EXPECT_EQ(Pixel(164, 185), 99);  // not even a repaint
  EXPECT_EQ(Pixel(30, 52), 99);

  // A laser: the column under the paddle (4) loses its brick, the wall and paddle repainted.
  s.lasers = 1;
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Up), 3000), End::Stopped);
  EXPECT_EQ(s.lasers, 0);
  EXPECT_EQ(s.bricks[4], 0);
  EXPECT_EQ(Pixel(164, 185), 0);
  EXPECT_EQ(Pixel(30, 52), 0);

  io.PlotPixel(30, 52, 99);
  s.missiles = 1;
  s.paddleX = 0;
  MovePaddle(g, 0);
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Enter), 6000), End::Stopped);
  EXPECT_EQ(s.missiles, 0);
  EXPECT_EQ(s.bricks[1], 0);
  EXPECT_EQ(Pixel(30, 52), 0);
}

TEST_F(PlayLoopTest, HiddenModesSnapThePaddleWhenTheyLeaveItOffTheGrid) {
  GameState& s = g.state;
  // Autoplay on: the paddle follows the ball, and the stuck ball is served at once.
  ASSERT_EQ(AltAndPlay(kAutoplayCode), End::Stopped);
  EXPECT_EQ(s.autoplay, 1);
  EXPECT_NEAR(s.ballX, 162, 1);
  EXPECT_EQ(s.paddleX, RoundToInteger(s.ballX) - 48);

  PlaceBall(178, 120, 90);  // autoplay steers the paddle to 178 - 48 = 130
  ASSERT_EQ(AltAndPlay(kAutoplayCode), End::Stopped);
  EXPECT_EQ(s.autoplay, 0);
  EXPECT_EQ(s.paddleX, 96);
  EXPECT_EQ(Pixel(120, 186), 10);
  EXPECT_EQ(Pixel(201, 186), 0);

  // Fast paddle on snaps to a multiple of 24; off leaves the paddle where it is.
  s.paddleX = 114;
  MovePaddle(g, 0);
  ASSERT_EQ(AltAndPlay(kFastPaddleCode), End::Stopped);
  EXPECT_EQ(s.fastPaddle, 1);
  EXPECT_EQ(s.paddleX, 96);
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Right)), End::Stopped);
  EXPECT_EQ(s.paddleX, 108);
  ASSERT_EQ(AltAndPlay(kFastPaddleCode), End::Stopped);
  EXPECT_EQ(s.fastPaddle, 0);
  EXPECT_EQ(s.paddleX, 108);
}

TEST_F(PlayLoopTest, BackspaceAndAWonStageLeaveForANewStage) {
  ASSERT_EQ(PressAndPlay(Named(KeyKind::Backspace)), End::Returned);
  EXPECT_EQ(flow, Flow::StartStage);

  g.state.stageCleared = 1;
  const std::size_t before = Tones().size();
  ASSERT_EQ(Play(io.Now() + 100), End::Returned);
  EXPECT_EQ(flow, Flow::StartStage);
  EXPECT_EQ(Tones().size(), before);  // not even a ball step
}

TEST_F(PlayLoopTest, LostStageShowsYouDied) {
  g.state.lives = -1;
  ASSERT_EQ(Play(io.Now() + 5000), End::Returned);
  EXPECT_EQ(flow, Flow::StartStage);
  EXPECT_GT(RowPixels(20, 4, 6, 4), 0);  // "You"
  EXPECT_EQ(RowPixels(20, 7, 7, 4), 0);
  EXPECT_GT(RowPixels(20, 8, 12, 4), 0);  // "died."
  EXPECT_EQ(io.GetScreen().TextRow(), 21);
  EXPECT_EQ(Frequencies(), (std::vector<int>{800, 700, 600, 700, 600, 500, 600, 500, 400}));
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(Tones()[i].length, 99);
  EXPECT_EQ(Tones()[8].length, 198);
}

TEST_F(PlayLoopTest, LostStageWithTheSoundOffIsOneLongSilence) {
  g.state.lives = -1;
  g.state.soundOn = 0;
  ASSERT_EQ(Play(io.Now() + 5000), End::Returned);
  ASSERT_EQ(Tones().size(), 1u);
  EXPECT_EQ(Tones()[0].frequency, 30000);
  EXPECT_EQ(Tones()[0].length, 693);
}

TEST_F(PlayLoopTest, KeyThatEndsALostBallsWaitIsACommand) {
  g.state.lives = 0;
  PlaceBall(40, 188, 150);  // past the paddle at 144..191
  Press(3000, Named(KeyKind::Right));
  ASSERT_EQ(Play(8000), End::Returned);
  EXPECT_EQ(g.state.paddleX, 120);  // 114 after the loss, then one step right
  EXPECT_EQ(g.state.lives, -1);
  EXPECT_EQ(flow, Flow::StartStage);  // the next pass shows "You died."
  EXPECT_GT(RowPixels(20, 4, 6, 4), 0);
}

TEST_F(PlayLoopTest, HelpFreezesPlayAndTheKeyThatClosesItIsTakenByTheBall) {
  GameState& s = g.state;
  PlaceBall(200, 120, 135, 0.5f);
  Press(io.Now() + 20, Char('h'));
  Press(io.Now() + 2000, Named(KeyKind::Right));
  ASSERT_EQ(Play(io.Now() + 2100), End::Returned);
  EXPECT_EQ(flow, Flow::ResumePlay);
  EXPECT_EQ(s.fromHelp, 1);
  EXPECT_GT(RowPixels(9, 4, 30, 49), 0);
  EXPECT_EQ(keyboard.Waiting(), 1u);
  const float x = s.ballX;
  const float y = s.ballY;
  EXPECT_EQ(s.ballAngle, 135);

  ResumePlay(g);
  ASSERT_EQ(Play(io.Now() + 100), End::Stopped);
  EXPECT_EQ(keyboard.Waiting(), 0u);
  EXPECT_EQ(s.paddleX, 120);  // Right went to the ball's own key read
  EXPECT_EQ(s.fromHelp, 0);
  EXPECT_EQ(RowPixels(9, 4, 30, 49), 0);
  EXPECT_EQ(s.ballAngle, 135);
  EXPECT_GT(s.ballX, x);  // the ball goes on from where it was
  EXPECT_GT(s.ballY, y);
  EXPECT_LT(s.ballX, x + 10);
}

TEST_F(PlayLoopTest, EscapeShowsTheExitScreenAndEndsOnAKey) {
  Press(io.Now() + 20, Named(KeyKind::Escape));
  Press(io.Now() + 900, Char('x'));
  ASSERT_EQ(Play(io.Now() + 2000), End::ProgramEnded);
  EXPECT_EQ(io.Now(), 900);
  EXPECT_EQ(RowPixels(23, 1, 1, 15), 0);
  EXPECT_GT(RowPixels(23, 2, 6, 15), 0);    // "Press"
  EXPECT_GT(RowPixels(23, 20, 20, 15), 0);  // "t"
  EXPECT_EQ(RowPixels(23, 21, 21, 15) + RowPixels(23, 21, 21, 9), 0);
  EXPECT_GT(RowPixels(23, 22, 23, 9), 0);   // "T."
  EXPECT_GT(RowPixels(23, 24, 25, 12), 0);  // "W."
  EXPECT_GT(RowPixels(23, 26, 27, 10), 0);  // "G."
  for (int y : {175, 180, 184})
    EXPECT_EQ(Pixel(7, y), 122);
  EXPECT_EQ(Pixel(6, 180), 74);
  EXPECT_EQ(Pixel(5, 180), 122);
  EXPECT_EQ(Pixel(215, 180), 122);
  EXPECT_EQ(Pixel(216, 180), 74);
  EXPECT_EQ(Pixel(217, 180), 122);
  EXPECT_EQ(Pixel(100, 175), 122);
  EXPECT_EQ(Pixel(100, 173), 122);
  EXPECT_EQ(Pixel(100, 186), 122);
}

TEST_F(FlowTest, HelpPrintsItsLinesOverThePlayfield) {
  io.PlotPixel(300, 66, 99);   // right of the short first line
  io.PlotPixel(300, 100, 99);  // under a full-width line
  io.PlotPixel(300, 172, 99);  // right of the last line
  io.PlotPixel(100, 60, 99);   // above the help rows
  Press(500, Char('z'));
  ASSERT_EQ(Run([&] { ShowHelp(g); }), End::Returned);
  EXPECT_EQ(io.Now(), 500);
  EXPECT_EQ(g.state.fromHelp, 1);
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('z'));

  const std::map<int, int> colours = {{9, 49},  {10, 50}, {11, 50}, {12, 51}, {13, 51},
                                      {14, 52}, {15, 52}, {16, 52}, {17, 53}, {18, 54},
                                      {19, 55}, {20, 56}, {21, 56}, {22, 21}};
  for (const auto& [row, colour] : colours) {
    EXPECT_GT(RowPixels(row, 4, 39, colour), 0) << row;
    EXPECT_EQ(RowPixels(row, 1, 3, colour), 0) << row;
  }
  EXPECT_EQ(Pixel(300, 66), 99);
  EXPECT_EQ(Pixel(300, 100), 0);
  EXPECT_EQ(Pixel(300, 172), 99);
  EXPECT_EQ(Pixel(100, 60), 99);
  EXPECT_EQ(io.GetScreen().TextRow(), 22);  // the last line leaves the cursor behind it
  EXPECT_EQ(io.GetScreen().TextColumn(), 36);
}

TEST_F(FlowTest, TitleCyclesItsTonesAndCaptionColoursUntilAKey) {
  std::map<std::int64_t, int> seen;
  for (std::int64_t p : {300, 600, 1200, 1800, 2400, 3000})
    host.AddCheckpoint(p);
  host.SetCheckpointCallback([&](std::int64_t p) { seen[p] = CaptionColour(); });
  Press(14000, Char('q'));
  ASSERT_EQ(Run([&] { ShowTitle(g); }), End::Returned);
  EXPECT_EQ(keyboard.Waiting(), 0u);  // the key is dropped

  EXPECT_EQ(seen[300], -1);  // only the instructions for the first second
  EXPECT_EQ(seen[600], 9);
  EXPECT_EQ(seen[1200], 12);
  EXPECT_EQ(seen[1800], 10);
  EXPECT_EQ(seen[2400], 10);
  EXPECT_EQ(seen[3000], 9);
  EXPECT_GT(RowPixels(14, 6, 32, 15), 0);
  EXPECT_EQ(RowPixels(14, 33, 40, 15), 0);
  EXPECT_GT(RowPixels(15, 8, 29, 7), 0);
  EXPECT_EQ(RowPixels(15, 30, 40, 7), 0);

  const std::vector<int> pattern = {650, 850, 1050, 37,   1050, 750, 950, 37,  950,  1150,
                                    850, 37,  850,  1050, 1250, 37,  750, 950, 1150, 37};
  ASSERT_GE(Tones().size(), 41u);
  for (std::size_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Tones()[i].frequency, pattern[i % 20]);
    EXPECT_EQ(Tones()[i].length, pattern[i % 20] == 37 ? 33 : 82);
    if (i < 16) {
      EXPECT_EQ(Tones()[i].queued, 576 * static_cast<std::int64_t>(i + 1));
    }
  }
  // From the seventeenth pass on there is no pause: the tones follow one another.
  for (std::size_t i = 17; i < Tones().size(); ++i) {
    EXPECT_EQ(Tones()[i].start, Tones()[i - 1].End()) << i;
  }
}

TEST_F(FlowTest, TitleRunsOnePassForAKeyAlreadyWaiting) {
  Press(0, Char('q'));
  ASSERT_EQ(Run([&] { ShowTitle(g); }), End::Returned);
  ASSERT_EQ(Tones().size(), 1u);
  EXPECT_EQ(Tones()[0].queued, 576);  // a waiting key does not cut the pause
  EXPECT_EQ(Tones()[0].frequency, 650);
  EXPECT_EQ(CaptionColour(), 9);
  EXPECT_EQ(keyboard.Waiting(), 0u);
}

TEST_F(FlowTest, TitleKeyCutsThePauseButNotThePass) {
  Press(100, Named(KeyKind::F1));
  ASSERT_EQ(Run([&] { ShowTitle(g); }), End::Returned);
  ASSERT_EQ(Tones().size(), 1u);
  EXPECT_EQ(Tones()[0].queued, 100);
  EXPECT_EQ(CaptionColour(), 9);
  EXPECT_EQ(keyboard.Waiting(), 0u);
}

TEST_F(FlowTest, RunStartsOnStageOneAndKeepsItsModesAcrossARestart) {
  Press(700, Char('q'));  // ends the title
  Press(3000, Char('s'));
  Alt(3100, kFastPaddleCode);
  Press(3200, Named(KeyKind::Backspace));
  std::optional<GameState> before;
  host.AddCheckpoint(2900);
  host.SetCheckpointCallback([&](std::int64_t p) {
    if (p == 2900) before = g.state;
    if (p >= 6000) throw RunStopped{p};
  });
  host.AddCheckpoint(6000);
  ASSERT_EQ(Run([&] { StartProgram(g); }), End::Stopped);

  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->fieldLeft, 24);
  EXPECT_EQ(before->fieldTop, 30);
  EXPECT_EQ(before->soundOn, 1);
  EXPECT_EQ(before->autoplay, 0);
  EXPECT_EQ(before->fastPaddle, 0);
  EXPECT_EQ(before->stage, 1);
  EXPECT_EQ(before->level, 1);
  EXPECT_EQ(before->lives, 2);

  const GameState& s = g.state;
  EXPECT_EQ(s.stage, 1);
  EXPECT_EQ(s.level, 1);
  EXPECT_EQ(s.lives, 2);
  EXPECT_EQ(s.soundOn, 0);
  EXPECT_EQ(s.fastPaddle, 1);
  EXPECT_EQ(s.paddleX, 120);
  // The restarted stage builds its wall out of hearing.
  int silentWalls = 0;
  for (const ToneRecord& tone : Tones()) {
    if (tone.frequency == 40 + 29040) {
      ++silentWalls;
      EXPECT_GT(tone.queued, 3200);
    }
  }
  EXPECT_EQ(silentWalls, 1);
  EXPECT_EQ(Pixel(23, 100), 21);
  EXPECT_EQ(Pixel(144, 186), 10);
}

TEST_F(FlowTest, EscapeEndsTheRun) {
  Press(700, Char('q'));
  Press(3000, Named(KeyKind::Escape));
  Press(3500, Char('x'));
  EXPECT_EQ(Run([&] { StartProgram(g); }), End::ProgramEnded);
  EXPECT_EQ(io.Now(), 3500);
}

}  // namespace
}  // namespace plonk::testing

/*
 * Drives the ball's rules one call at a time and checks what they leave behind: serves, steps,
 * bounces, brick hits, lost balls and autoplay. A test writes the fields of g.state, makes the
 * call, then reads back the state, the screen's pixels and the queue of tones, which stands for
 * both sound and elapsed time. Headings are degrees clockwise from straight up, from -180 to 180;
 * a heading beyond that range leaves the ball stuck in place. The tone queue keeps growing during
 * a test, so loops note its size before the call and compare what follows. Calls that can lose the
 * ball go through Run, with a key press queued beforehand unless autoplay is on, because a loss
 * waits for a key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/ball/ball.hpp"
#include "game/playfield/playfield.hpp"
#include "game_fixture.hpp"

namespace plonk::testing {
namespace {

class BallTest : public GameFixture {
 protected:
  // The state is filled in after OpenGame, and derived fixtures run this first and then override
  // single fields.
  void SetUp() override {
    OpenGame();
    GameState& s = g.state;
    s.stage = 1;
    s.level = 1;
    s.lives = 2;
    s.paddleX = 120;
    // Speed 1 equals the stage number, at which the speed stops creeping up, so a step from here
    // covers exactly 1 unit.
    PlaceBall(150, 120, 45, 1);
  }

  void PlaceBall(float x, float y, float angle, float speed) {
    g.state.ballX = x;
    g.state.ballY = y;
    g.state.ballAngle = angle;
    g.state.ballSpeed = speed;
  }

  // The frequencies of the tones queued from index first on.
  std::vector<int> Frequencies(std::size_t first = 0) const {
    std::vector<int> out;
    for (std::size_t i = first; i < Tones().size(); ++i)
      out.push_back(Tones()[i].frequency);
    return out;
  }

  // Eleven tones, 2000 to 3000 Hz with both ends included; at length 3 each they last 33, the
  // length that the silent bounce has to match.
  static std::vector<int> Chirp() {
    std::vector<int> out;
    for (int f = 2000; f <= 3000; f += 100)
      out.push_back(f);
    return out;
  }

  // Presses a key well after everything queued so far, to end a wait for a key.
  void PressLater(Key key = Char('x')) { Press(io.Now() + 5000, key); }
};

// The expected heading is worked out with a second generator, seeded from the same clock reading,
// and drawn in the same order: side first, then angle. For a draw in [0, 1), floor(draw * 44) + 11
// runs from 11 to 54, so a serve never goes straight up or near level.
TEST_F(BallTest, ServeHeadsUpAtARandomSlantSeededByTheClock) {
  bool left = false;
  bool right = false;
  for (int serve = 0; serve < 60; ++serve) {
    SCOPED_TRACE(serve);
    io.PlayTone(30000, 1 + serve % 7);  // lets the clock move on between serves
    // Copied and seeded before ServeBall runs, so that the prediction uses the clock reading the
    // serve will see and leaves the game's own generator alone.
    Random expected = io.GetRandom();
    expected.SeedRandom(static_cast<double>(io.ReadClock()));
    const double side = std::floor(double(expected.NextRandom()) * 2) + 1;
    const double angle = std::floor(double(expected.NextRandom()) * 44) + 11;

    g.state.ballSpin = 3;
    ServeBall(g);
    const GameState& s = g.state;
    EXPECT_EQ(s.ballX, 162);
    EXPECT_EQ(s.ballY, 150);
    EXPECT_EQ(s.ballSpeed, 0);
    EXPECT_EQ(s.ballSpin, 0);
    // Side 1 keeps the angle positive, which slants the serve to the right; side 2 negates it.
    EXPECT_EQ(s.ballAngle, side == 1 ? angle : -angle);
    EXPECT_GE(std::fabs(s.ballAngle), 11);
    EXPECT_LE(std::fabs(s.ballAngle), 54);
    left = left || s.ballAngle < 0;
    right = right || s.ballAngle > 0;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

TEST_F(BallTest, ServeErasesTheOldBallAndDrawsNothing) {
  // The spin is the aspect ratio the ball was last drawn with, so it has to match the 1 passed to
  // DrawEllipse for the erasure to cover the same pixels.
  g.state.ballSpin = 1;
  io.DrawEllipse(150, 120, 3, 53, 1);
  ASSERT_EQ(Pixel(153, 120), 53);
  ServeBall(g);
  EXPECT_EQ(Pixel(153, 120), 0);
  EXPECT_EQ(Pixel(150, 117), 0);
  // These two points would lie on a ball of radius 3 around the serve point (162, 150); the new
  // ball is first drawn by a later step.
  EXPECT_EQ(Pixel(165, 150), 0);
  EXPECT_EQ(Pixel(159, 150), 0);
  EXPECT_TRUE(Tones().empty());
}

// The speed is shared out linearly between the axes instead of by sine and cosine: heading 89 at
// speed 2 gives dx = 2 * 89 / 90 = 178 / 90 and leaves 2 / 90 for dy. The last two headings lie
// outside -180 to 180, so the ball stays where it is.
TEST_F(BallTest, StepMovesAlongTheHeading) {
  struct Case {
    float angle;
    double dx, dy;
  };
  // Speed 2; |dx| + |dy| is always the speed.
  const Case cases[] = {
      {0, 0, -2},
      {90, 2, 0},
      {-90, -2, 0},
      {180, 0, 2},
      {-180, 0, 2},
      {45, 1, -1},
      {-45, -1, -1},
      {135, 1, 1},
      {-135, -1, 1},
      {89, 178.0 / 90, -2.0 / 90},
      {-1, -2.0 / 90, -178.0 / 90},
      {91, 178.0 / 90, 2.0 / 90},
      {-179, -2.0 / 90, 178.0 / 90},
      {270, 0, 0},
      {-181, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    PlaceBall(150, 120, c.angle, 2);  // above the stage's speed, so it does not grow
    const std::size_t before = Tones().size();
    StepBall(g);
    EXPECT_FLOAT_EQ(g.state.ballX, static_cast<float>(150 + c.dx));
    EXPECT_FLOAT_EQ(g.state.ballY, static_cast<float>(120 + c.dy));
    EXPECT_EQ(g.state.ballAngle, c.angle);
    EXPECT_EQ(g.state.ballSpeed, 2);
    // Only the inaudible pacing tone.
    ASSERT_EQ(Tones().size(), before + 1);
    EXPECT_EQ(Tones().back().frequency, 30000);
    EXPECT_EQ(Tones().back().length, 6);
  }
}

// Heading 270 holds the ball still, so 150 steps can run without it meeting a wall or a brick.
TEST_F(BallTest, StuckBallSpinsInPlaceWhileItsSpeedCreepsUp) {
  PlaceBall(150, 120, 270, 0);
  g.state.ballSpin = 0;
  int passedOneAt = 0;
  for (int step = 1; step <= 150; ++step) {
    StepBall(g);
    if (passedOneAt == 0 && g.state.ballSpeed >= 1) passedOneAt = step;
    // The spin climbs by 0.5 a step and wraps after eleven: step 1 gives 0.5, step 11 gives 5.5,
    // step 12 gives 0.5 again.
    ASSERT_EQ(g.state.ballSpin, 0.5f * static_cast<float>((step - 1) % 11 + 1)) << step;
    if (step == 2) {  // aspect 1: a circle of radius 3 around the untouched centre
      EXPECT_EQ(Pixel(153, 120), 53);
      EXPECT_EQ(Pixel(147, 120), 53);
      EXPECT_EQ(Pixel(150, 117), 53);
      EXPECT_EQ(Pixel(150, 123), 53);
      EXPECT_EQ(Pixel(150, 120), 0);
    }
  }
  // Each step adds 0.01 while the speed is below the stage number. A hundred float additions end
  // just short of 1, so a 101st is still made and the speed settles near 1.01.
  EXPECT_EQ(passedOneAt, 101);
  EXPECT_NEAR(g.state.ballSpeed, 1.01, 1e-5);
  EXPECT_EQ(g.state.ballX, 150);
  EXPECT_EQ(g.state.ballY, 120);
  EXPECT_EQ(g.state.ballAngle, 270);

  g.state.ballSpeed = 1;  // at the stage number it grows no more
  StepBall(g);
  EXPECT_EQ(g.state.ballSpeed, 1);
}

TEST_F(BallTest, FirstStepAfterAServeCreepsOff) {
  PlaceBall(162, 150, 45, 0);
  StepBall(g);
  // The speed is raised before the move: from 0 it becomes 0.01, and heading 45 splits that into
  // 0.005 on each axis within this same step.
  EXPECT_FLOAT_EQ(g.state.ballSpeed, 0.01f);
  EXPECT_FLOAT_EQ(g.state.ballX, 162.005f);
  EXPECT_FLOAT_EQ(g.state.ballY, 149.995f);
}

// Headings 180 and -180 still count as moving, so Down does nothing there; 270 and -181 are stuck
// and get a new serve.
TEST_F(BallTest, StepTakesTheWaitingKeyButActsOnlyOnDownForAStuckBall) {
  struct Case {
    float angle;
    Key key;
    bool served;
  };
  const Case cases[] = {
      {270, Named(KeyKind::Down), true},  {-181, Named(KeyKind::Down), true},
      {180, Named(KeyKind::Down), false}, {-180, Named(KeyKind::Down), false},
      {270, Named(KeyKind::Left), false}, {270, Char('P'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    PlaceBall(100, 100, c.angle, 0);
    // Timed at the present moment, so the key is already waiting when the step looks for it.
    Press(io.Now(), c.key);
    ASSERT_EQ(keyboard.Waiting(), 1u);
    StepBall(g);
    EXPECT_EQ(keyboard.Waiting(), 0u);  // consumed whatever it was
    if (c.served) {
      EXPECT_LE(std::fabs(g.state.ballAngle), 54);
      // The tolerance leaves room for the 0.01 that the speed may gain and the ball may travel in
      // the step itself.
      EXPECT_NEAR(g.state.ballY, 150, 0.02);
    } else {
      EXPECT_EQ(g.state.ballAngle, c.angle);
      EXPECT_NEAR(g.state.ballY, 100, 0.02);
    }
  }
}

// The limits are strict, x below 28 or above 308, and are tested before the move: from 28 at
// heading -45 the step carries the ball to 27.5, yet there is no bounce.
TEST_F(BallTest, SideWallsBounceTheBallWithAChirp) {
  struct Case {
    float x, angle, turned;
  };
  const Case cases[] = {
      {27, -45, 45},  {27.9f, -135, 135}, {27, 45, 315},  // already heading right: stuck
      {309, 45, -45}, {309, -175, 175},   {309, -45, -315}, {28, -45, -45}, {308, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.angle);
    PlaceBall(c.x, 120, c.angle, 1);
    const std::size_t before = Tones().size();
    StepBall(g);
    EXPECT_EQ(g.state.ballAngle, c.turned);
    // A case whose heading stays the same stands for no bounce, which leaves just the pacing tone;
    // otherwise the chirp comes before it.
    std::vector<int> expected = c.angle == c.turned ? std::vector<int>{} : Chirp();
    expected.push_back(30000);
    EXPECT_EQ(Frequencies(before), expected);
  }
}

// Side 0 is a brick above, 1 the right wall, -1 the left wall and 2 the paddle. A ball already
// heading away from what it hits can be turned out of range, and so get stuck: 45 on the paddle
// becomes -225.
TEST_F(BallTest, BounceMirrorsTheHeadingBySide) {
  struct Case {
    float angle;
    std::int16_t side;
    float turned;
  };
  const Case cases[] = {
      // a brick above
      {45, 0, 135},
      {-45, 0, -135},
      {0, 0, 180},
      {90, 0, 90},
      {-90, 0, -90},
      {180, 0, -360},
      {-180, 0, 360},
      {-100, 0, 280},
      {100, 0, -280},
      // the right wall
      {45, 1, -45},
      {0, 1, 0},
      {-45, 1, -315},
      {-175, 1, 175},
      {180, 1, -180},
      {135, 1, -135},
      // the left wall
      {-135, -1, 135},
      {0, -1, 360},
      {45, -1, 315},
      {-45, -1, 45},
      {180, -1, -540},
      {-180, -1, 180},
      {100, -1, -460},
      // the paddle
      {135, 2, 45},
      {-135, 2, -45},
      {180, 2, 0},
      {-180, 2, 0},
      {-91, 2, -89},
      {0, 2, -180},
      {45, 2, -225},
      {-45, 2, -495},
      // stuck headings stay
      {270, 2, 270},
      {-400, 0, -400},
      {181, 1, 181},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << " side " << c.side);
    g.state.ballAngle = c.angle;
    const std::size_t before = Tones().size();
    Bounce(g, c.side);
    EXPECT_EQ(g.state.ballAngle, c.turned);
    // The chirp is due for the stuck headings too, although Bounce leaves those unchanged.
    EXPECT_EQ(Frequencies(before), Chirp());
    for (std::size_t i = before; i < Tones().size(); ++i)
      EXPECT_EQ(Tones()[i].length, 3);
  }
}

TEST_F(BallTest, SilentBounceTakesAsLongAsTheChirp) {
  g.state.soundOn = 0;
  g.state.ballAngle = 135;
  Bounce(g, 2);
  EXPECT_EQ(g.state.ballAngle, 45);
  ASSERT_EQ(Tones().size(), 1u);
  EXPECT_EQ(Tones()[0].frequency, 30000);
  // One inaudible tone replaces the eleven of length 3, so 11 * 3 = 33 keeps the game's pace the
  // same with the sound off.
  EXPECT_EQ(Tones()[0].length, 33);
}

TEST_F(BallTest, PaddleCatchesABallWithinItsReach) {
  struct Case {
    float x;
    bool caught;
  };
  // The screen position is paddleX + 24 and the paddle is 48 wide. The reach includes 172, one
  // past the last pixel.
  g.state.paddleX = 100;  // screen x 124..171
  for (const Case c : {Case{124, true}, Case{148, true}, Case{172, true}, Case{123.9f, false},
                       Case{172.1f, false}}) {
    SCOPED_TRACE(c.x);
    g.state.lives = 2;
    // A miss moves the paddle to 114 and takes a life, so both are set again for every case.
    g.state.paddleX = 100;
    PlaceBall(c.x, 176, 135, 1);
    PressLater();
    ASSERT_EQ(Run([&] { CheckPaddle(g); }), End::Returned);
    if (c.caught) {
      EXPECT_EQ(g.state.ballAngle, 45);
      EXPECT_EQ(g.state.lives, 2);
      EXPECT_EQ(g.state.paddleX, 100);
    } else {
      EXPECT_EQ(g.state.lives, 1);
      EXPECT_EQ(g.state.paddleX, 114);
      EXPECT_EQ(g.state.ballX, 162);
    }
    // The wait after a miss leaves its key unread; taking it here keeps it from ending the next
    // case's wait.
    keyboard.ReadKey();
  }
}

class BrickTest : public BallTest {
 protected:
  void SetUp() override {
    BallTest::SetUp();
    g.state.level = 2;
    // Bricks are numbered from 1, six to a row, so the column is (n - 1) % 6 + 1: 2 and 8 are
    // stacked in column 2, and 9 is the right-hand neighbour of 8.
    for (int n : {2, 8, 9})
      g.state.bricks[n] = 1;
    DrawFrame(g);
    DrawWall(g);
  }

  // The sweep: a tone per line, rising from 9976 Hz, each followed by a short inaudible one.
  static std::vector<int> Sweep(int offset) {
    std::vector<int> out;
    for (int i = 24; i >= 1; --i) {
      out.push_back(10000 - i + offset);
      out.push_back(22337);
    }
    return out;
  }
};

TEST_F(BrickTest, LowestBrickOfTheColumnIsKnockedOut) {
  PlaceBall(90, 52.9f, -10, 1);  // column 2, just inside the limit 48 + 4 + 1
  CheckBricks(g);
  const GameState& s = g.state;
  EXPECT_EQ(s.column, 2);
  EXPECT_EQ(s.brickY, 48);
  EXPECT_EQ(s.bricks[8], 0);
  EXPECT_EQ(s.bricks[2], 1);
  EXPECT_EQ(s.bricks[9], 1);
  EXPECT_EQ(s.ballAngle, -170);
  EXPECT_FLOAT_EQ(s.ballSpeed, 1.4f);
  EXPECT_EQ(s.ballX, 90);  // the ball is not moved here
  EXPECT_EQ(s.ballY, 52.9f);

  std::vector<int> expected = Chirp();
  for (int f : Sweep(0))
    expected.push_back(f);
  EXPECT_EQ(Frequencies(), expected);
  // Indices 0 to 10 are the chirp. From 11 on, odd indices are the line tones of length 3 and even
  // ones the short tones of length 1.
  for (std::size_t i = 11; i < Tones().size(); ++i) {
    EXPECT_EQ(Tones()[i].length, i % 2 == 1 ? 3 : 1);
  }

  // The brick's place is blank, its neighbours are whole again after the sweep.
  for (int x : {72, 95, 119}) {
    for (int y : {39, 43, 47})
      EXPECT_EQ(Pixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(Pixel(120, 43), 9 + 31 + 48);  // brick 9's highlighted left edge
  // A brick's body colour is its number plus 31, so brick 9 shows 40, and 48 more on its
  // highlighted edge.
  EXPECT_EQ(Pixel(140, 43), 9 + 31);
  EXPECT_EQ(Pixel(100, 34), 2 + 31);
}

TEST_F(BrickTest, SilentSweepKeepsItsTiming) {
  g.state.soundOn = 0;
  PlaceBall(90, 50, -10, 1);
  CheckBricks(g);
  std::vector<int> expected = {30000};
  // The offset lifts the line tones to 29976 and above, out of hearing, while their number and
  // order stay as they are.
  for (int f : Sweep(20000))
    expected.push_back(f);
  EXPECT_EQ(Frequencies(), expected);
}

// Brick 24 is in the fourth row although the level is 2: the search for a column's lowest brick
// does not stop at the level's own rows. Column 6 ends at x 311, so a sweep running one pixel too
// far would damage the frame at 312.
TEST_F(BrickTest, SweepInTheLastColumnLeavesTheFrameWhole) {
  g.state.bricks[24] = 1;
  DrawWall(g);
  PlaceBall(300, 68, 30, 1);
  CheckBricks(g);
  EXPECT_EQ(g.state.bricks[24], 0);
  EXPECT_EQ(g.state.column, 6);
  for (int y : {57, 61, 65}) {
    EXPECT_EQ(Pixel(312, y), 21);
    EXPECT_EQ(Pixel(264, y), 0);
  }
}

TEST_F(BrickTest, BallClearOfTheBrickPassesBy) {
  PlaceBall(90, 53, -10, 1);  // not less than 48 + 4 + 1
  CheckBricks(g);
  EXPECT_EQ(g.state.bricks[8], 1);
  EXPECT_EQ(g.state.ballAngle, -10);
  EXPECT_TRUE(Tones().empty());
}

// Columns are 48 wide from x 24, so 71.9 is still column 1 and 72 begins column 2; positions
// beyond either end are held to columns 1 and 6. At y 100 the ball is too low to hit a brick or
// win.
TEST_F(BrickTest, ColumnIsTakenUnderTheBallAndKeptOnTheWall) {
  struct Case {
    float x;
    std::int16_t column;
  };
  for (const Case c : {Case{10, 1}, Case{23.9f, 1}, Case{71.9f, 1}, Case{72, 2}, Case{263.9f, 5},
                       Case{311.9f, 6}, Case{320, 6}}) {
    SCOPED_TRACE(c.x);
    PlaceBall(c.x, 100, -10, 1);
    CheckBricks(g);
    EXPECT_EQ(g.state.column, c.column);
  }
  EXPECT_EQ(g.state.brickY, 30);  // column 6 is empty
  EXPECT_TRUE(Tones().empty());
}

TEST_F(BrickTest, StepChecksTheBricksOnlyNearTheWall) {
  g.state.level = 1;  // the check begins at y 43
  // Both heights are well inside brick 8's limit of 53, so its survival shows that the check was
  // skipped. The step carries 43.5 to about 42.6, so it is the height before the move that counts.
  for (float y : {44.0f, 43.5f}) {
    PlaceBall(90, y, -10, 1);
    StepBall(g);
    EXPECT_EQ(g.state.bricks[8], 1);
  }
  PlaceBall(90, 43, -10, 1);
  StepBall(g);
  EXPECT_EQ(g.state.bricks[8], 0);
}

// Heading 300 survives every bounce and keeps the ball at y 40, so each step finds the next brick
// up the column: 20, 14, 8, 2.
TEST_F(BrickTest, StuckBallInTheRowsEatsOneBrickPerStep) {
  g.state.level = 4;
  for (int n : {2, 8, 14, 20})
    g.state.bricks[n] = 1;
  DrawWall(g);
  PlaceBall(90, 40, 300, 1);
  const int order[] = {20, 14, 8, 2};
  for (int step = 0; step < 4; ++step) {
    StepBall(g);
    EXPECT_EQ(g.state.bricks[order[step]], 0) << step;
    if (step < 3) {
      EXPECT_EQ(g.state.bricks[order[step + 1]], 1) << step;
    }
    EXPECT_EQ(g.state.ballAngle, 300);
  }
  const std::size_t before = Tones().size();
  StepBall(g);  // the column is empty and the ball is below the top of the wall
  EXPECT_EQ(Tones().size(), before + 1);
  EXPECT_EQ(g.state.level, 4);
}

// x 140 lies in column 3, the one left open. An empty column sets brickY to 30, and the level is
// won once ballY is at most 30 + speed: 31.5 is too low on the screen, 31 is just enough.
TEST_F(BrickTest, BallThroughAnEmptyColumnWinsTheLevel) {
  g.state.level = 1;
  for (int n = 1; n <= 6; ++n)
    g.state.bricks[n] = n == 3 ? 0 : 1;
  for (int n = 7; n <= 24; ++n)
    g.state.bricks[n] = 0;
  PlaceBall(140, 31.5f, 10, 1);  // not yet at 30 + speed
  CheckBricks(g);
  EXPECT_EQ(g.state.level, 1);
  EXPECT_EQ(g.state.brickY, 30);

  PlaceBall(140, 31, 10, 1);
  CheckBricks(g);
  EXPECT_EQ(g.state.level, 2);
  EXPECT_EQ(g.state.lasers, 2);
  // The new wall has two rows, bricks 1 to 12, so 13 stays empty.
  EXPECT_EQ(g.state.bricks[12], 1);
  EXPECT_EQ(g.state.bricks[13], 0);
  EXPECT_EQ(g.state.stageCleared, 0);
  EXPECT_EQ(g.state.ballX, 162);  // served by the new level
}

TEST_F(BrickTest, WinningTheFourthLevelServesANewBall) {
  g.state.level = 4;
  // Opens column 3 in all four rows, bricks 3, 9, 15 and 21.
  for (int n = 1; n <= 24; ++n)
    g.state.bricks[n] = (n - 1) % 6 + 1 == 3 ? 0 : 1;
  PlaceBall(140, 30, 10, 1.5f);
  CheckBricks(g);
  EXPECT_EQ(g.state.stageCleared, 1);
  EXPECT_EQ(g.state.stage, 2);
  EXPECT_EQ(g.state.level, 5);
  EXPECT_EQ(g.state.ballX, 162);
  EXPECT_EQ(g.state.ballY, 150);
  EXPECT_EQ(g.state.ballSpeed, 0);
}

TEST_F(BallTest, LosingABallTakesASpareRumblesAndWaitsForAKey) {
  g.state.paddleX = 30;
  // Draws the paddle at its old place first; without this the later checks for blank pixels there
  // would prove nothing.
  MovePaddle(g, 0);
  PlaceBall(40, 188, 150, 1);
  Press(3000, Named(KeyKind::Right));
  ASSERT_EQ(Run([&] { LoseBall(g); }), End::Returned);
  const GameState& s = g.state;
  EXPECT_EQ(s.lives, 1);
  EXPECT_EQ(s.ballX, 162);
  EXPECT_EQ(s.ballSpeed, 0);
  // 114 puts the paddle on screen pixels 138 to 185, centred on the serve point's x of 162.
  EXPECT_EQ(s.paddleX, 114);
  EXPECT_EQ(Pixel(138, 186), 10);  // the paddle under the serve point
  EXPECT_EQ(Pixel(185, 186), 10);
  EXPECT_EQ(Pixel(54, 186), 0);  // and gone from where it was
  EXPECT_EQ(Pixel(101, 186), 0);

  // A long tone of 47 Hz, eleven short ones falling from 47 to 37, then a long one of 37; the end
  // pitches therefore appear twice.
  std::vector<int> expected = {47};
  for (int f = 47; f >= 37; --f)
    expected.push_back(f);
  expected.push_back(37);
  EXPECT_EQ(Frequencies(), expected);
  EXPECT_EQ(Tones().front().length, 297);
  EXPECT_EQ(Tones()[1].length, 3);
  EXPECT_EQ(Tones().back().length, 297);

  // The panel shows the new count; the key that ended the wait is still there.
  int yellow = 0;
  for (int y = 168; y < 176; ++y) {
    for (int x = 8; x < 16; ++x)
      yellow += Pixel(x, y) == 44;
  }
  EXPECT_GT(yellow, 0);
  EXPECT_EQ(io.Now(), 3000);
  // The wait looks for a key without taking it, so the same press can still steer the paddle
  // afterwards.
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Extended(scan::kRight));
}

TEST_F(BallTest, SilentRumbleKeepsItsTiming) {
  g.state.soundOn = 0;
  PressLater();
  ASSERT_EQ(Run([&] { LoseBall(g); }), End::Returned);
  std::vector<int> expected = {30000};
  for (int f = 30000; f >= 29990; --f)
    expected.push_back(f);
  expected.push_back(29990);
  EXPECT_EQ(Frequencies(), expected);
}

// No key is queued, so the wait has to end by itself. The count of lives goes below zero here, and
// LoseBall still returns normally.
TEST_F(BallTest, AutoplayWaitsTwoSecondsAfterALostBall) {
  g.state.autoplay = 1;
  g.state.lives = 0;
  ASSERT_EQ(Run([&] { LoseBall(g); }), End::Returned);
  EXPECT_EQ(g.state.lives, -1);
  const std::int64_t lastCall = Tones().back().queued;
  // The integer division finds the 32-period clock tick in which the last tone was queued, and the
  // wait ends 36 ticks after it: a tone queued at 100 falls in tick 3, giving 32 * 39 = 1248.
  EXPECT_EQ(io.Now(), 32 * (lastCall / 32 + 36));
}

TEST_F(BallTest, BallMissedInTheLossBandIsLostOnce) {
  PlaceBall(40, 188, 150, 1);  // the paddle is at 144..191
  PressLater();
  ASSERT_EQ(Run([&] { StepBall(g); }), End::Returned);
  // The ball starts in the loss band, but the step takes one life, not two, and ends with the ball
  // at the serve height.
  EXPECT_EQ(g.state.lives, 1);
  EXPECT_NEAR(g.state.ballY, 150, 0.01);
}

// The target is the ball's x rounded to the nearest integer, halves to even, less 48: 100.5 gives
// 100 and 52, 101.5 gives 102 and 54. A target outside 0 to 240 is ignored, so 47.4 (target -1)
// and 288.6 (target 241) leave the paddle at 100.
TEST_F(BallTest, AutoplayPutsThePaddleUnderTheBall) {
  struct Case {
    float x;
    std::int16_t from, to;
  };
  const Case cases[] = {
      {100.5f, 0, 52},    {101.5f, 0, 54},    {47.5f, 100, 0}, {47.4f, 100, 100},
      {288.4f, 100, 240}, {288.6f, 100, 100}, {150, 102, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Clears what the previous case drew, so the pixels found below come from this call.
    io.ClearScreen();
    g.state.paddleX = c.from;
    PlaceBall(c.x, 120, 45, 1);
    AutoSteer(g);
    EXPECT_EQ(g.state.paddleX, c.to);
    EXPECT_EQ(Pixel(24 + c.to, 186), 10);  // drawn at every step, moved or not
    EXPECT_EQ(Pixel(24 + c.to + 47, 186), 10);
  }
}

TEST_F(BallTest, AutoplayServesAStuckBallAtOnce) {
  PlaceBall(100, 120, 270, 1);
  AutoSteer(g);
  EXPECT_EQ(g.state.ballX, 162);
  EXPECT_LE(std::fabs(g.state.ballAngle), 54);
}

// Paddle position 102 is already right for a ball at x 150, so steering changes nothing and the
// shots go up column 3, whose bricks are 3, 9 and 15.
TEST_F(BallTest, AutoplayFiresLasersFirstNearTheWall) {
  GameState& s = g.state;
  s.level = 3;
  for (int n = 1; n <= 18; ++n)
    s.bricks[n] = 1;
  s.lasers = 1;
  s.missiles = 1;
  s.paddleX = 102;
  PlaceBall(150, 77, 45, 1);  // column 3 under the paddle, ball not yet near enough
  AutoSteer(g);
  EXPECT_EQ(s.lasers, 1);

  PlaceBall(150, 76, 45, 1);
  AutoSteer(g);
  EXPECT_EQ(s.lasers, 0);
  EXPECT_EQ(s.missiles, 1);
  EXPECT_EQ(s.bricks[15], 0);

  // AutoSteer does not move the ball, so it is still near enough; with the lasers used up, the
  // missile takes the next brick of the column.
  AutoSteer(g);
  EXPECT_EQ(s.missiles, 0);
  EXPECT_EQ(s.bricks[9], 0);
}

}  // namespace
}  // namespace plonk::testing

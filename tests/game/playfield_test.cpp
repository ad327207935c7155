#include <gtest/gtest.h>

#include <cstdint>

#include "game/playfield/playfield.hpp"
#include "game_fixture.hpp"

namespace plonk::testing {
namespace {

class PlayfieldTest : public GameFixture {
 protected:
  void SetUp() override { OpenGame(); }

  // How many pixels of the text cell at (row, column) have the colour.
  int CellPixels(int row, int column, int colour) const {
    int count = 0;
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
      for (int x = 8 * (column - 1); x < 8 * column; ++x) {
        if (Pixel(x, y) == colour) ++count;
      }
    }
    return count;
  }

  // The paddle drawn at screen x d with its face shifted by s.
  void ExpectPaddle(int d, int s) const {
    SCOPED_TRACE(::testing::Message() << "paddle at " << d << " shift " << s);
    EXPECT_EQ(Pixel(d + s, 180), 4);  // the red top edge, 43 pixels from d + s
    EXPECT_EQ(Pixel(d + s + 42, 180), 4);
    if (s > 0) {
      EXPECT_EQ(Pixel(d + s - 1, 180), 0);
    }
    if (s < 5) {
      EXPECT_EQ(Pixel(d + s + 43, 180), 0);
    }
    EXPECT_EQ(Pixel(d, 181), s == 0 ? 2 : 0);  // only the face's side can reach the corners
    EXPECT_EQ(Pixel(d + 47, 181), s == 5 ? 2 : 0);
    EXPECT_EQ(Pixel(d + 1, 181), 12);
    EXPECT_EQ(Pixel(d + 46, 181), 12);
    for (int y : {182, 186, 191}) {
      EXPECT_EQ(Pixel(d, y), 10);
      EXPECT_EQ(Pixel(d + 47, y), 10);
    }
    EXPECT_EQ(Pixel(d + 20, 182), 10);
    EXPECT_EQ(Pixel(d + 20, 191), 10);
    if (s > 0) {
      EXPECT_EQ(Pixel(d + s, 185), 2);  // the face's sides and bottom
    }
    if (s < 5) {
      EXPECT_EQ(Pixel(d + s + 42, 185), 2);
    }
    EXPECT_EQ(Pixel(d + s + 20, 188), 2);
    EXPECT_EQ(Pixel(d + s + 20, 185), 0);
  }
};

TEST_F(PlayfieldTest, FrameRingsThePlayArea) {
  g.state.level = 1;
  DrawFrame(g);
  EXPECT_EQ(Pixel(0, 100), 21);
  EXPECT_EQ(Pixel(1, 100), 24);
  EXPECT_EQ(Pixel(10, 100), 27);   // left bar
  EXPECT_EQ(Pixel(160, 3), 27);    // top bar
  EXPECT_EQ(Pixel(160, 195), 27);  // bottom bar
  EXPECT_EQ(Pixel(315, 100), 27);  // right bar
  EXPECT_EQ(Pixel(22, 100), 24);   // the outer ring of the play area
  EXPECT_EQ(Pixel(23, 100), 21);   // its inner edge
  EXPECT_EQ(Pixel(312, 100), 21);
  EXPECT_EQ(Pixel(313, 100), 24);
  EXPECT_EQ(Pixel(160, 6), 21);
  EXPECT_EQ(Pixel(160, 192), 21);
  EXPECT_EQ(Pixel(160, 193), 24);
  EXPECT_EQ(Pixel(24, 7), 0);  // the interior is left alone
  EXPECT_EQ(Pixel(311, 191), 0);
}

TEST_F(PlayfieldTest, PanelShowsStocksFromTheirLevels) {
  g.state.lasers = 2;
  g.state.missiles = 2;
  g.state.lives = 2;

  g.state.level = 1;  // neither stock: rows 1 and 2 show only the frame
  DrawFrame(g);
  EXPECT_EQ(CellPixels(1, 2, 12), 0);
  EXPECT_EQ(CellPixels(2, 2, 43), 0);
  EXPECT_EQ(Pixel(24, 3), 27);
  EXPECT_EQ(Pixel(12, 8), 27);

  g.state.level = 2;  // lasers only, even with missiles in stock
  DrawFrame(g);
  EXPECT_GT(CellPixels(1, 2, 12), 0);
  EXPECT_EQ(CellPixels(2, 2, 43), 0);
  EXPECT_EQ(Pixel(24, 3), 73);
  EXPECT_EQ(Pixel(25, 3), 121);
  EXPECT_EQ(Pixel(12, 8), 73);  // bottom of the laser ring
  EXPECT_EQ(Pixel(12, 9), 121);

  g.state.level = 3;
  DrawFrame(g);
  EXPECT_GT(CellPixels(1, 2, 12), 0);
  EXPECT_GT(CellPixels(2, 2, 43), 0);
  EXPECT_EQ(Pixel(24, 12), 73);
  EXPECT_EQ(Pixel(12, 16), 73);
  EXPECT_EQ(Pixel(12, 17), 121);

  // Level field: "L" over the number's sign blank, then the digit, in light blue.
  EXPECT_GT(CellPixels(24, 1, 9), 0);
  EXPECT_GT(CellPixels(24, 2, 9), 0);
  EXPECT_EQ(Pixel(22, 187), 73);
  EXPECT_EQ(Pixel(23, 187), 121);
  EXPECT_EQ(Pixel(10, 192), 73);
  EXPECT_EQ(Pixel(10, 183), 73);
  EXPECT_EQ(Pixel(0, 183), 73);  // the rings' left edges lie off the screen
  EXPECT_EQ(Pixel(0, 182), 121);
}

TEST_F(PlayfieldTest, LivesColourFollowsTheCount) {
  struct Case {
    float lives;
    int colour;
  };
  for (const Case c : {Case{-1, 16}, Case{0, 41}, Case{1, 44}, Case{2, 47}}) {
    SCOPED_TRACE(c.lives);
    g.state.level = 1;
    g.state.lives = c.lives;
    DrawFrame(g);
    EXPECT_GT(CellPixels(22, 2, c.colour), 0);
    EXPECT_EQ(CellPixels(22, 2, 0) + CellPixels(22, 2, c.colour), 64);
    EXPECT_EQ(Pixel(22, 170), 73);
    EXPECT_EQ(Pixel(23, 170), 121);
  }
  // -1 shows a minus sign in the first cell, in black like its background.
  g.state.lives = -1;
  DrawFrame(g);
  EXPECT_GT(CellPixels(22, 1, 16), 0);
  EXPECT_EQ(CellPixels(22, 1, 0) + CellPixels(22, 1, 16), 64);
  EXPECT_EQ(io.GetScreen().TextRow(), 23);
  EXPECT_EQ(io.GetScreen().TextColour(), 16);
}

TEST_F(PlayfieldTest, ClearFieldLeavesThePrizeStripAndFrame) {
  g.state.level = 1;
  DrawFrame(g);
  io.FillBox(24, 7, 311, 191, 99);
  ClearField(g);
  EXPECT_EQ(Pixel(24, 24), 0);
  EXPECT_EQ(Pixel(311, 191), 0);
  EXPECT_EQ(Pixel(24, 23), 99);
  EXPECT_EQ(Pixel(311, 7), 99);
  EXPECT_EQ(Pixel(23, 100), 21);
  EXPECT_EQ(Pixel(312, 100), 21);
}

TEST_F(PlayfieldTest, WallPaintsStandingBricksAndBlanksGoneOnes) {
  for (int n = 1; n <= 24; ++n)
    g.state.bricks[n] = 1;
  g.state.bricks[8] = 0;  // row 2, column 2
  g.state.bricks[9] = 2;  // not 1: painted as gone
  io.FillBox(24, 30, 311, 65, 99);
  DrawWall(g);

  struct Case {
    int left, top, fill;
  };
  for (const Case c : {Case{24, 30, 32}, Case{264, 57, 55}, Case{72, 30, 33}, Case{24, 39, 38}}) {
    SCOPED_TRACE(c.fill);
    const int right = c.left + 47;
    const int bottom = c.top + 8;
    EXPECT_EQ(Pixel(c.left + 20, c.top + 4), c.fill);
    EXPECT_EQ(Pixel(c.left + 20, bottom), c.fill + 96);  // shadow: bottom and right edges
    EXPECT_EQ(Pixel(right, c.top + 4), c.fill + 96);
    EXPECT_EQ(Pixel(c.left, bottom), c.fill + 96);     // bottom-left corner
    EXPECT_EQ(Pixel(right, c.top), c.fill + 96);       // top-right corner
    EXPECT_EQ(Pixel(c.left, c.top + 4), c.fill + 48);  // highlight: left and top edges
    EXPECT_EQ(Pixel(c.left + 20, c.top), c.fill + 48);
    EXPECT_EQ(Pixel(c.left, c.top), c.fill + 48);
  }
  for (int x : {72, 100, 119, 120, 167}) {
    for (int y : {39, 43, 47})
      EXPECT_EQ(Pixel(x, y), 0) << x << "," << y;
  }
  EXPECT_TRUE(Tones().empty());
}

TEST_F(PlayfieldTest, BuildWallPlaysOneTonePerStandingBrick) {
  for (int n = 1; n <= 24; ++n)
    g.state.bricks[n] = 1;
  g.state.bricks[2] = 0;
  BuildWall(g);
  ASSERT_EQ(Tones().size(), 23u);
  std::size_t t = 0;
  for (int r = 1; r <= 4; ++r) {
    for (int k = 1; k <= 6; ++k) {
      if (r == 1 && k == 2) continue;
      EXPECT_EQ(Tones()[t].frequency, 40 * r * k);
      EXPECT_EQ(Tones()[t].length, 33);
      ++t;
    }
  }
  EXPECT_EQ(Pixel(30, 34), 32);
  EXPECT_EQ(Pixel(300, 60), 55);
  EXPECT_EQ(Pixel(100, 34), 0);
}

TEST_F(PlayfieldTest, BuildWallWithSoundOffKeepsItsTiming) {
  g.state.soundOn = 0;
  for (int n = 1; n <= 24; ++n)
    g.state.bricks[n] = 1;
  BuildWall(g);
  ASSERT_EQ(Tones().size(), 24u);
  EXPECT_EQ(Tones().front().frequency, 29080);
  EXPECT_EQ(Tones().back().frequency, 30000);
  for (const ToneRecord& tone : Tones())
    EXPECT_EQ(tone.length, 33);
}

TEST_F(PlayfieldTest, BuildWallOfNoBricksIsSilent) {
  io.FillBox(24, 30, 311, 65, 99);
  BuildWall(g);
  EXPECT_TRUE(Tones().empty());
  EXPECT_EQ(Pixel(24, 30), 0);
  EXPECT_EQ(Pixel(311, 65), 0);
}

TEST_F(PlayfieldTest, PaddleFaceLeansByItsColumn) {
  struct Case {
    std::int16_t paddleX;
    std::int16_t column;
  };
  for (const Case c : {Case{0, 1}, Case{23, 1}, Case{24, 2}, Case{120, 4}, Case{215, 5},
                       Case{216, 6}, Case{240, 6}}) {
    SCOPED_TRACE(c.paddleX);
    io.ClearScreen();
    g.state.paddleX = c.paddleX;
    MovePaddle(g, 0);
    EXPECT_EQ(g.state.paddleX, c.paddleX);
    EXPECT_EQ(g.state.column, c.column);
    ExpectPaddle(24 + c.paddleX, 6 - c.column);
  }
}

TEST_F(PlayfieldTest, MoveBlanksTheOldPaddleAndKeepsTheOldLean) {
  g.state.paddleX = 18;
  MovePaddle(g, 0);
  MovePaddle(g, 6);  // into column 2, drawn with column 1's shift
  EXPECT_EQ(g.state.paddleX, 24);
  EXPECT_EQ(g.state.column, 1);
  ExpectPaddle(48, 5);
  for (int x = 42; x < 48; ++x) {
    for (int y = 180; y <= 191; ++y)
      EXPECT_EQ(Pixel(x, y), 0) << x << "," << y;
  }
  MovePaddle(g, 0);
  ExpectPaddle(48, 4);

  MovePaddle(g, -24);
  EXPECT_EQ(g.state.paddleX, 0);
  ExpectPaddle(24, 4);
  for (int y = 180; y <= 191; ++y)
    EXPECT_EQ(Pixel(72, y), 0);
}

}  // namespace
}  // namespace plonk::testing

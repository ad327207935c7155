/*
 * These tests draw on a 320 x 200 screen and compare exactly which pixels end up lit, or what the
 * screen throws, with values worked out by hand. Row, Column and Union build the expected pixel
 * sets, and LitPixels reads the actual ones back as every pixel that is not colour 0, so shapes
 * are drawn in other colours. Pixels accumulate between draws, so a test that checks several
 * shapes calls OpenScreen before each to start blank. Image capture and paste are checked through
 * the bytes of the buffer, and the palette through sample entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/screen.hpp"
#include "screen_test_support.hpp"

namespace plonk {
namespace {

using test::FatalMessage;
using test::LitPixels;
using test::Points;

class ScreenDraw : public ::testing::Test {
 protected:
  void SetUp() override { screen.OpenScreen(); }

  // Offsets from (cx, cy) of the lit pixels.
  Points LitAround(int cx, int cy) const {
    // A set collapses duplicates, so a pixel that a shape plots twice compares the same as one
    // plotted once.
    Points offsets;
    for (const auto& [x, y] : LitPixels(screen))
      offsets.insert({x - cx, y - cy});
    return offsets;
  }

  Screen screen;
};

// Both ends are included, and xa greater than xb gives an empty set.
Points Row(int y, int xa, int xb) {
  Points p;
  for (int x = xa; x <= xb; ++x)
    p.insert({x, y});
  return p;
}

Points Column(int x, int ya, int yb) {
  Points p;
  for (int y = ya; y <= yb; ++y)
    p.insert({x, y});
  return p;
}

// Parts may overlap: the corners that a box's rows and columns share are counted once.
Points Union(std::initializer_list<Points> parts) {
  Points all;
  for (const Points& p : parts)
    all.insert(p.begin(), p.end());
  return all;
}

TEST_F(ScreenDraw, LinePixels) {
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  // The expected pixels are not the ones nearest the ideal line. From (0,0) to (3,2) the ideal
  // height at x = 2 is 4/3, yet (2,2) is lit, and the second case demands the same pixels from the
  // other end. Replacing the stepping with plain rounding would break these cases.
  const std::vector<Case> cases = {
      {0, 0, 3, 2, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}},
      {3, 2, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}},
      {0, 0, 6, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {0, 3, 3, 1, {{0, 3}, {1, 2}, {2, 1}, {3, 1}}},
      {0, 0, 1, 3, {{0, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {5, 5, 2, 8, {{2, 8}, {3, 7}, {4, 6}, {5, 5}}},
      {7, 4, 7, 4, {{7, 4}}},
      {9, 12, 9, 9, Column(9, 9, 12)},
      {12, 3, 8, 3, Row(3, 8, 12)},
  };
  for (const Case& c : cases) {
    screen.OpenScreen();
    screen.DrawLine(c.x1, c.y1, c.x2, c.y2, 7);
    EXPECT_EQ(LitPixels(screen), c.expected)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

// Only dx of 0 and up is looped over, because the second draw of each pair runs from the far end
// and so covers the leftward directions. The ends stay within 50 to 70 across and 30 to 70 down,
// so clipping never affects the pixel count.
TEST_F(ScreenDraw, EveryLineJoinsItsEndsAndIsTheSameBothWays) {
  for (int dx = 0; dx <= 20; ++dx) {
    for (int dy = -20; dy <= 20; ++dy) {
      screen.OpenScreen();
      screen.DrawLine(50, 50, 50 + dx, 50 + dy, 1);
      const Points forward = LitPixels(screen);
      // One pixel per step along the longer axis: dx = 3 and dy = -20 must give 21 pixels.
      ASSERT_EQ(forward.size(), static_cast<std::size_t>(std::max(dx, std::abs(dy)) + 1));
      ASSERT_TRUE(forward.count({50, 50}) && forward.count({50 + dx, 50 + dy}));
      screen.OpenScreen();
      screen.DrawLine(50 + dx, 50 + dy, 50, 50, 1);
      ASSERT_EQ(LitPixels(screen), forward) << dx << "," << dy;
    }
  }
}

TEST_F(ScreenDraw, StraightLinesDropExactlyTheirOffScreenPixels) {
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  // The third case has ends 65535 apart, more than a signed 16-bit difference can hold, and must
  // still light all 320 pixels of row 199. The last four cases lie one pixel beyond the top, left,
  // right and bottom edges.
  const std::vector<Case> cases = {
      {-5, 10, 3, 10, Row(10, 0, 3)},
      {300, 5, 400, 5, Row(5, 300, 319)},
      {-32768, 199, 32767, 199, Row(199, 0, 319)},
      {10, -5, 10, 2, Column(10, 0, 2)},
      {319, 190, 319, 250, Column(319, 190, 199)},
      {-5, -1, 5, -1, {}},
      {-1, 0, -1, 50, {}},
      {320, 0, 330, 0, {}},
      {0, 200, 0, 300, {}},
  };
  for (const Case& c : cases) {
    screen.OpenScreen();
    screen.DrawLine(c.x1, c.y1, c.x2, c.y2, 3);
    EXPECT_EQ(LitPixels(screen), c.expected)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

TEST_F(ScreenDraw, SlantedLinesAreClippedToTheScreen) {
  // Wholly outside: nothing.
  screen.DrawLine(-10, 5, -1, 50, 2);
  screen.DrawLine(300, -40, 400, -1, 2);
  // Here x + y is -2 all along the line, so no point has both coordinates at 0 or above. The
  // rectangle spanned by its ends does overlap the screen, so rejecting by that rectangle alone is
  // not enough.
  screen.DrawLine(-5, 3, 3, -5, 2);  // passes just beyond the top-left corner
  EXPECT_TRUE(LitPixels(screen).empty());

  // A diagonal through the corner keeps its on-screen part exactly.
  screen.DrawLine(-10, -10, 10, 10, 2);
  Points diagonal;
  for (int i = 0; i <= 10; ++i)
    diagonal.insert({i, i});
  EXPECT_EQ(LitPixels(screen), diagonal);

  // A long shallow line spans the width with one pixel in every column.
  screen.OpenScreen();
  screen.DrawLine(-1000, 50, 1000, 150, 2);
  const Points lit = LitPixels(screen);
  EXPECT_EQ(lit.size(), 320u);
  // The slope is 100 / 2000, so the line has risen to 50 + 1000 / 20 = 100 at x = 0 and reaches
  // about 116 at x = 319. The tolerance of one pixel leaves room for the stepping.
  for (const auto& [x, y] : lit)
    EXPECT_NEAR(y, 100 + (x - 0) / 20.0, 1.0);
}

TEST_F(ScreenDraw, DrawBoxClipsEachEdgeAlone) {
  // The left edge at x = -1 is dropped, not moved to x = 0: in column 0 only the ends of the two
  // rows are lit.
  screen.DrawBox(-1, 183, 22, 192, 9);
  EXPECT_EQ(LitPixels(screen), Union({Row(183, 0, 22), Row(192, 0, 22), Column(22, 183, 192)}));

  const Points full =
      Union({Row(10, 5, 20), Row(30, 5, 20), Column(5, 10, 30), Column(20, 10, 30)});
  // The same box given from its top-left, bottom-right and bottom-left corner.
  for (const auto& corners :
       {std::array{5, 10, 20, 30}, std::array{20, 30, 5, 10}, std::array{5, 30, 20, 10}}) {
    screen.OpenScreen();
    screen.DrawBox(corners[0], corners[1], corners[2], corners[3], 9);
    EXPECT_EQ(LitPixels(screen), full);
  }
}

TEST_F(ScreenDraw, FillBoxOrdersAndClampsCorners) {
  const auto box = [](int xa, int ya, int xb, int yb) {
    Points p;
    for (int y = ya; y <= yb; ++y) {
      const Points r = Row(y, xa, xb);
      p.insert(r.begin(), r.end());
    }
    return p;
  };
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  // Boxes wholly outside must vanish. Clamping both corners of (-10,-10)-(-1,50) without checking
  // for this first would leave a lit strip in column 0.
  const std::vector<Case> cases = {
      {10, 20, 5, 15, box(5, 15, 10, 20)},
      {-5, -5, 2, 3, box(0, 0, 2, 3)},
      {310, 195, 400, 9999, box(310, 195, 319, 199)},
      {-10, -10, -1, 50, {}},
      {320, 0, 400, 10, {}},
      {0, 200, 10, 210, {}},
      {3, 4, 3, 4, {{3, 4}}},
  };
  for (const Case& c : cases) {
    screen.OpenScreen();
    screen.FillBox(c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_EQ(LitPixels(screen), c.expected)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

TEST_F(ScreenDraw, CoordinatesRoundTiesToEvenAndColoursWrap) {
  screen.PlotPixel(100.5, 101.5, 256 + 53);
  // Taken as plain offsets 320 * y + x, (-1,5) would be 1599, which is pixel (319,4), and (320,0)
  // would be pixel (0,1), while (5,200) would be 64005, past the 64000 pixels. Each must be
  // skipped by its own coordinate.
  screen.PlotPixel(-1, 5, 1);
  screen.PlotPixel(5, 200, 1);
  screen.PlotPixel(320, 0, 1);
  EXPECT_EQ(LitPixels(screen), (Points{{100, 102}}));
  EXPECT_EQ(screen.At(100, 102), 53);
  // Colours keep their low 8 bits, so 256 + 53 became 53 above and -1 becomes 255.
  screen.PlotPixel(0, 0, -1);
  EXPECT_EQ(screen.At(0, 0), 255);
}

TEST_F(ScreenDraw, CoordinatesOutsideSixteenBitsAreOverflow) {
  EXPECT_EQ(FatalMessage([&] { screen.DrawLine(0, 0, 32768, 0, 1); }), "Overflow");
  EXPECT_EQ(FatalMessage([&] { screen.DrawBox(0, -32769, 1, 1, 1); }), "Overflow");
  // Rounding comes before the range check: 32767.5 is a tie that goes to the even 32768, one too
  // many. In the same way -32768.6 below becomes -32769.
  EXPECT_EQ(FatalMessage([&] { screen.FillBox(32767.5, 0, 1, 1, 1); }), "Overflow");
  EXPECT_EQ(FatalMessage([&] { screen.PlotPixel(-32768.6, 0, 1); }), "Overflow");
  EXPECT_EQ(FatalMessage([&] { screen.DrawEllipse(10, 10, 40000, 1); }), "Overflow");
  EXPECT_EQ(FatalMessage([&] { screen.DrawEllipse(1e9, 10, 3, 1, 0.5); }), "Overflow");
  // The range check precedes drawing, so a call that fails leaves no partial shape behind.
  EXPECT_TRUE(LitPixels(screen).empty());
}

TEST_F(ScreenDraw, EllipseShapes) {
  const Points circle = {{3, 0}, {-3, 0}, {0, 3},  {0, -3},  {3, 1}, {3, -1}, {-3, 1}, {-3, -1},
                         {1, 3}, {1, -3}, {-1, 3}, {-1, -3}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2}};
  // With no aspect given, the radius holds across but the height shrinks: 7 pixels wide and 5 high
  // for radius 3.
  const Points squashed = Union({Row(-2, -2, 2), Row(2, -2, 2), Points{{-3, -1}, {3, -1}},
                                 Points{{-3, 0}, {3, 0}}, Points{{-3, 1}, {3, 1}}});
  // Aspect 2: horizontal offsets halved, a shape 5 wide and 7 high.
  const Points tall = {{2, 0}, {-2, 0}, {0, 3},  {0, -3},  {2, 1}, {2, -1}, {-2, 1}, {-2, -1},
                       {1, 3}, {1, -3}, {-1, 3}, {-1, -3}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
  struct Case {
    bool hasAspect;
    double aspect;
    double radius;
    Points expected;
  };
  // For aspect 2 the circle's (3,1) becomes (2,1), (2,2) becomes (1,2), and (1,3) stays put.
  // Aspect 0 flattens the shape to a row, and a radius of 0.4 rounds to 0, which leaves just the
  // centre.
  const std::vector<Case> cases = {
      {true, 0.0, 3, Row(0, -3, 3)}, {true, -1.0, 3, Row(0, -3, 3)},  // -65536 keeps no low bits
      {true, 1.0, 3, circle},        {false, 0.0, 3, squashed},      {true, 2.0, 3, tall},
      {false, 0.0, 0, {{0, 0}}},     {true, 5.5, 0.4, {{0, 0}}},     {true, 0.5, 0, {{0, 0}}},
  };
  for (const Case& c : cases) {
    screen.OpenScreen();
    // Leaving the aspect out is a case of its own, equal to neither 0.0 nor 1.0, so it needs the
    // shorter call.
    if (c.hasAspect) {
      screen.DrawEllipse(100, 100, c.radius, 53, c.aspect);
    } else {
      screen.DrawEllipse(100, 100, c.radius, 53);
    }
    EXPECT_EQ(LitAround(100, 100), c.expected)
        << "aspect " << (c.hasAspect ? c.aspect : -99) << " radius " << c.radius;
  }
}

// In units of 1/65536, -2.1 is about -137626, whose low 16 bits are 58982, and 0.9 gives 58982 as
// well. The two aspects must therefore draw identical shapes.
TEST_F(ScreenDraw, NegativeAspectUsesTheLowBitsOfItsFraction) {
  for (const double radius : {3.0, 10.0, 37.0}) {
    screen.OpenScreen();
    screen.DrawEllipse(160, 100, radius, 1, 0.9);
    const Points expected = LitPixels(screen);
    screen.OpenScreen();
    screen.DrawEllipse(160, 100, radius, 1, -2.1);
    EXPECT_EQ(LitPixels(screen), expected) << radius;
  }
}

// With the centre in a corner, only the 5 of the circle's 16 pixels that lie on the screen may
// appear. As a plain offset, (-1,3) would otherwise light (319,2).
TEST_F(ScreenDraw, EllipseSkipsOffScreenPixelsWithoutWrapping) {
  screen.DrawEllipse(0, 0, 3, 5, 1.0);
  EXPECT_EQ(LitPixels(screen), (Points{{3, 0}, {0, 3}, {3, 1}, {1, 3}, {2, 2}}));
  screen.OpenScreen();
  screen.DrawEllipse(319, 199, 3, 5, 1.0);
  EXPECT_EQ(LitPixels(screen),
            (Points{{316, 199}, {319, 196}, {316, 198}, {318, 196}, {317, 197}}));
}

TEST_F(ScreenDraw, NegativeRadiusIsIllegal) {
  EXPECT_EQ(FatalMessage([&] { screen.DrawEllipse(50, 50, -1, 1); }), "Illegal function call");
  EXPECT_EQ(FatalMessage([&] { screen.DrawEllipse(50, 50, -3, 1, 1.0); }), "Illegal function call");
}

TEST_F(ScreenDraw, CaptureWritesHeaderAndRows) {
  // Each colour encodes its position, so a captured byte tells where it came from: 32 is the pixel
  // at x = 2, y = 3.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x)
      screen.PlotPixel(x, y, 10 * y + x);
  }
  ImageBuffer buffer{};
  screen.CaptureImage(5, 4, 2, 3, buffer);  // corners in any order
  EXPECT_EQ(buffer[0], 32);                 // width 4, times 8
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], 2);
  EXPECT_EQ(buffer[3], 0);
  const std::vector<int> pixels(buffer.begin() + 4, buffer.begin() + 12);
  EXPECT_EQ(pixels, (std::vector<int>{32, 33, 34, 35, 42, 43, 44, 45}));

  // A full-width image needs both width bytes: 320 * 8 = 2560 is stored as 0 and then 10, low byte
  // first.
  std::array<std::uint8_t, 4 + 320 * 200> whole{};
  screen.CaptureImage(0, 0, 319, 199, whole);
  EXPECT_EQ(whole[0] | (whole[1] << 8), 2560);
  EXPECT_EQ(whole[2] | (whole[3] << 8), 200);
}

TEST_F(ScreenDraw, PasteOrShowsTheImageAndXorTwiceRestores) {
  for (int i = 0; i < 40; ++i)
    screen.DrawLine(i, 0, 60 - i, 30, i * 7 + 1);
  ImageBuffer icon{};
  screen.CaptureImage(10, 5, 26, 20, icon);  // 17 x 16 = 272 pixels, the most that fits

  Screen blank;
  blank.OpenScreen();
  // Or onto colour 0 yields the image itself, so a blank screen shows exactly what was captured.
  blank.PasteImage(100, 150, icon, PasteMode::Or);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 17; ++x)
      ASSERT_EQ(blank.At(100 + x, 150 + y), screen.At(10 + x, 5 + y));
  }

  const Screen::Pixels before = screen.Image();
  screen.PasteImage(20, 12, icon, PasteMode::Xor);
  // Without this check, a paste that did nothing would pass the restore test below.
  EXPECT_NE(screen.Image(), before);
  screen.PasteImage(20, 12, icon, PasteMode::Xor);
  EXPECT_EQ(screen.Image(), before);

  screen.FillBox(0, 0, 50, 50, 0x10);
  screen.PasteImage(0, 0, icon, PasteMode::Or);
  // Pixel (3,2) of the 17-wide image sits after the 4 header bytes, two full rows and 3 more
  // pixels, at index 41. The fill's 0x10 bit must survive the Or.
  EXPECT_EQ(screen.At(3, 2), (icon[4 + 2 * 17 + 3] | 0x10));
}

TEST_F(ScreenDraw, PasteOfAnEmptyBlockDrawsNothing) {
  ImageBuffer empty{};  // width 0, height 0
  screen.PasteImage(0, 0, empty, PasteMode::Or);
  ImageBuffer flat{};
  flat[0] = 7;  // width 7 / 8 = 0
  flat[2] = 5;
  flat[4] = 0xFF;
  // A height of 5 from row 199 would run off the screen, and 0xFF stands where the first pixel
  // would be, so a paste that overlooked the zero width would fail or light (319,199).
  screen.PasteImage(319, 199, flat, PasteMode::Xor);
  EXPECT_TRUE(LitPixels(screen).empty());
}

TEST_F(ScreenDraw, CaptureAndPasteErrors) {
  constexpr const char* kIllegal = "Illegal function call";
  ImageBuffer buffer{};
  EXPECT_EQ(FatalMessage([&] { screen.CaptureImage(-1, 0, 5, 5, buffer); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.CaptureImage(315, 195, 320, 199, buffer); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.CaptureImage(0, 0, 16, 16, buffer); }), kIllegal);  // 289
  EXPECT_EQ(FatalMessage([&] { screen.CaptureImage(0, 0, 16, 15, buffer); }), "");        // 272
  // Three bytes cannot hold even the 4-byte header, so both directions must refuse before touching
  // it.
  std::array<std::uint8_t, 3> tiny{};
  EXPECT_EQ(FatalMessage([&] { screen.CaptureImage(0, 0, 0, 0, tiny); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(0, 0, tiny, PasteMode::Or); }), kIllegal);

  // buffer now holds a 17 x 16 block.
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(303, 184, buffer, PasteMode::Or); }), "");
  // At (303,184) the block ends exactly at (319,199). Starting at x = 304 it would reach column
  // 320, and at y = 185 row 200; a paste that does not fit is refused, not clipped.
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(304, 0, buffer, PasteMode::Or); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(0, 185, buffer, PasteMode::Or); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(-1, 0, buffer, PasteMode::Xor); }), kIllegal);
  // The 16-bit check comes before the fit check, hence the different message.
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(0, 32768, buffer, PasteMode::Xor); }), "Overflow");

  // The size in the header must be checked against the buffer: 800 is stored as 32 and 3, and the
  // 10000 pixels it claims are far more than the buffer holds.
  ImageBuffer lying{};
  lying[0] = 100 * 8 % 256;  // claims 100 x 100 pixels
  lying[1] = 100 * 8 / 256;
  lying[2] = 100;
  EXPECT_EQ(FatalMessage([&] { screen.PasteImage(0, 0, lying, PasteMode::Or); }), kIllegal);
}

TEST(Palette, FollowsItsRule) {
  const auto& palette = DefaultPalette();
  struct Case {
    int index;
    int r, g, b;
  };
  // Channels run from 0 to 63. These are samples, including both ends of the greys from 16 to 31
  // and the step from 247 to the black at 248.
  const Case cases[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},   {8, 21, 21, 21},  {14, 63, 63, 21},
      {15, 63, 63, 63},  {16, 0, 0, 0},    {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63},
      {36, 63, 0, 63},   {40, 63, 0, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},   {53, 0, 47, 63},
      {55, 0, 16, 63},   {56, 31, 31, 63}, {104, 0, 0, 28},  {117, 21, 28, 0}, {152, 20, 20, 28},
      {247, 11, 12, 16}, {248, 0, 0, 0},   {255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Rgb& rgb = palette[c.index];
    EXPECT_EQ((std::array<int, 3>{rgb.r, rgb.g, rgb.b}), (std::array<int, 3>{c.r, c.g, c.b}))
        << "index " << c.index;
  }
}

}  // namespace
}  // namespace plonk

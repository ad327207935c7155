/*
 * Checks how text and numbers reach the screen, from the characters FormatNumber writes down to
 * single pixels. The fixture opens a fresh screen for each test that draws; the tests then place
 * the cursor, print, and compare whole 8x8 cells with the font and the cursor with its expected
 * place. Rows and columns count from 1 and pixels from 0. Colour, cursor and image carry over
 * between the steps of a test, so later expectations often depend on earlier prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font8x8.hpp"
#include "platform/screen.hpp"
#include "screen_test_support.hpp"

namespace plonk {
namespace {

using test::FatalMessage;

std::string Format(float value) {
  char out[16];
  return std::string(out, static_cast<std::size_t>(FormatNumber(value, out)));
}

// Callers need an exact float or std::int16_t: a plain int converts equally well to both overloads
// and would not compile.
std::string Format(std::int16_t value) {
  char out[16];
  return std::string(out, static_cast<std::size_t>(FormatNumber(value, out)));
}

// Whether the cell at row, column shows ch in colour: glyph pixels in it, the rest 0.
::testing::AssertionResult CellShows(const Screen& screen, int row, int column, char ch,
                                     int colour) {
  // Plain char may be signed, so without the cast a code above 127 would turn negative.
  const auto code = static_cast<unsigned char>(ch);
  const Glyph8x8 glyph = (code >= kFontFirstChar && code <= kFontLastChar)
                             ? Font8x8()[code - kFontFirstChar]
                             : Glyph8x8{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit is the leftmost pixel: a glyph row of 0x78 lights x = 1 to 4.
      const int expected = (glyph[y] & (0x80 >> x)) ? colour : 0;
      // Row 2, column 3 covers x 16 to 23 and y 8 to 15.
      const int actual = screen.At(8 * (column - 1) + x, 8 * (row - 1) + y);
      if (actual != expected) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << " pixel " << x << "," << y << " is " << actual
               << ", expected " << expected << " for '" << ch << "'";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class ScreenText : public ::testing::Test {
 protected:
  // Opening also sets text colour 15, which the tests that set no colour expect.
  void SetUp() override { screen.OpenScreen(); }

  // The column may be 41: after a character in column 40 the cursor rests there until the next
  // output.
  void ExpectCursor(int row, int column) const {
    EXPECT_EQ(screen.TextRow(), row);
    EXPECT_EQ(screen.TextColumn(), column);
  }

  Screen screen;
};

TEST(Font8x8, HoldsThePcGlyphsInAsciiOrder) {
  EXPECT_EQ(Font8x8()['a' - 32], (Glyph8x8{0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00}));
  EXPECT_EQ(Font8x8()['b' - 32], (Glyph8x8{0xE0, 0x60, 0x60, 0x7C, 0x66, 0x66, 0xDC, 0x00}));
  EXPECT_EQ(Font8x8()[0], Glyph8x8{});  // the blank
}

TEST(NumberFormat, Integers) {
  // A blank stands where a minus would, and one blank always follows the digits.
  const std::vector<std::pair<int, std::string>> cases = {
      {5, " 5 "}, {-12, "-12 "}, {0, " 0 "}, {32767, " 32767 "}, {-32768, "-32768 "}, {10, " 10 "},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(Format(static_cast<std::int16_t>(value)), text) << value;
  }
}

TEST(NumberFormat, Singles) {
  // At most seven significant digits are kept. Plain notation is used while seven digits can hold
  // the value: 1e-7 needs seven decimals and stays plain, while 0.01234567 needs eight and takes
  // an exponent, as does 1e7 with its eight whole digits.
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {5.0f, " 5 "},
      {-12.0f, "-12 "},
      {3.0f, " 3 "},
      {100.0f, " 100 "},
      {2.5f, " 2.5 "},
      {-2.5f, "-2.5 "},
      {0.4f, " .4 "},
      {0.1f, " .1 "},
      {0.05f, " .05 "},
      {-0.05f, "-.05 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {0.1234567f, " .1234567 "},
      {1e-7f, " .0000001 "},
      {0.01234567f, " 1.234567E-02 "},
      {1e-8f, " 1E-08 "},
      {-1e-8f, "-1E-08 "},
      {1234500.0f, " 1234500 "},
      {1234567.5f, " 1234568 "},  // an eighth digit of 5 rounds up
      {9999999.0f, " 9999999 "},
      {1e7f, " 1E+07 "},
      {1.5e7f, " 1.5E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {12345665.0f, " 1.234567E+07 "},  // a tie rounds up, not to even
      {-12345678.0f, "-1.234568E+07 "},
      {3.4028235e38f, " 3.402823E+38 "},
      {1.4e-45f, " 1.401298E-45 "},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(Format(value), text) << value;
}

TEST_F(ScreenText, CharacterOverwritesItsWholeCell) {
  // A background other than 0 shows both that a cell's unlit pixels are set to 0 and that its
  // neighbours are left alone.
  screen.FillBox(0, 0, 319, 199, 9);
  screen.SetTextColour(14);
  screen.SetTextPosition(2, 3);
  screen.PrintText("a\x01", false);
  EXPECT_TRUE(CellShows(screen, 2, 3, 'a', 14));
  EXPECT_TRUE(CellShows(screen, 2, 4, ' ', 14));  // unprintable code: a blank cell
  EXPECT_EQ(screen.At(15, 8), 9);                 // the cells around are untouched
  EXPECT_EQ(screen.At(32, 8), 9);
  EXPECT_EQ(screen.At(16, 7), 9);
  EXPECT_EQ(screen.At(16, 16), 9);
  ExpectCursor(2, 5);
}

TEST_F(ScreenText, PrintNumberIsAnItemWithItsBlanks) {
  screen.SetTextPosition(24, 1);
  screen.PrintNumber(3.0f, false);
  EXPECT_TRUE(CellShows(screen, 24, 1, ' ', 15));
  EXPECT_TRUE(CellShows(screen, 24, 2, '3', 15));
  EXPECT_TRUE(CellShows(screen, 24, 3, ' ', 15));
  ExpectCursor(24, 4);

  // The seven characters move to row 6 as a whole, so the leading blank takes column 1 and the
  // first digit column 2.
  screen.SetTextPosition(5, 36);
  screen.PrintNumber(std::int16_t{12345}, false);  // 7 characters, 5 columns left
  EXPECT_TRUE(CellShows(screen, 6, 2, '1', 15));
  ExpectCursor(6, 8);
  screen.PrintNumber(std::int16_t{-7}, true);
  EXPECT_TRUE(CellShows(screen, 6, 8, '-', 15));
  ExpectCursor(7, 1);
}

TEST_F(ScreenText, WrapAndFitRules) {
  // Exactly one row wide: printed from column 1 it leaves the cursor at column 41, and the line
  // end then moves down one row, not two.
  const std::string forty(40, 'x');
  screen.SetTextPosition(3, 1);
  screen.PrintText(forty, true);
  ExpectCursor(4, 1);

  screen.SetTextPosition(3, 4);
  screen.PrintText(forty, true);  // does not fit from column 4: starts on the next row
  EXPECT_TRUE(CellShows(screen, 4, 1, 'x', 15));
  EXPECT_TRUE(CellShows(screen, 4, 40, 'x', 15));
  ExpectCursor(5, 1);

  screen.SetTextPosition(8, 1);
  screen.PrintText(std::string(45, 'y'), false);  // longer than a row: wraps character by character
  EXPECT_TRUE(CellShows(screen, 8, 40, 'y', 15));
  EXPECT_TRUE(CellShows(screen, 9, 5, 'y', 15));
  ExpectCursor(9, 6);

  screen.SetTextPosition(10, 38);
  screen.PrintText("abc", false);  // exactly fits
  ExpectCursor(10, 41);
  screen.PrintText("d", false);  // column 41: a line end first
  EXPECT_TRUE(CellShows(screen, 11, 1, 'd', 15));
  ExpectCursor(11, 2);

  // Four characters with three columns left: nothing is split, and the end of row 12 stays blank.
  screen.SetTextPosition(12, 38);
  screen.PrintText("abcd", false);
  EXPECT_TRUE(CellShows(screen, 13, 1, 'a', 15));
  EXPECT_TRUE(CellShows(screen, 12, 38, ' ', 15));
  ExpectCursor(13, 5);

  screen.SetTextPosition(14, 20);
  screen.PrintText("", false);
  ExpectCursor(14, 20);
  screen.PrintText("", true);
  ExpectCursor(15, 1);
}

TEST_F(ScreenText, LineEndOnTheLastRowsScrollsRowsOneTo24) {
  for (const int startRow : {24, 25}) {
    screen.OpenScreen();
    for (int row = 1; row <= 25; ++row) {
      screen.SetTextPosition(row, 1);
      // A different letter and colour in each row makes a row that lands in the wrong place show
      // up.
      screen.SetTextColour(row);
      screen.PrintText(std::string(1, static_cast<char>('A' + row)), false);
    }
    const Screen::Pixels before = screen.Image();
    screen.SetTextPosition(startRow, 10);
    screen.PrintText("", true);
    ExpectCursor(24, 1);
    // Text rows 1 to 23 now hold what was eight pixel lines lower; the next two loops check that
    // row 24 is blank and row 25 has not moved.
    for (int y = 0; y < 184; ++y) {
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(screen.At(x, y), before[(y + 8) * 320 + x]);
    }
    for (int y = 184; y < 192; ++y) {
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(screen.At(x, y), 0);
    }
    for (int y = 192; y < 200; ++y) {
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(screen.At(x, y), before[y * 320 + x]);
    }
  }
}

TEST_F(ScreenText, WrappingOffRow25ContinuesOnRow24) {
  screen.SetTextPosition(25, 1);
  // The 40 z's fill row 25 without scrolling. Only the q forces a line end, which scrolls rows 1
  // to 24 and leaves the z's in place.
  screen.PrintText(std::string(40, 'z') + "q", false);
  EXPECT_TRUE(CellShows(screen, 25, 40, 'z', 15));
  EXPECT_TRUE(CellShows(screen, 24, 1, 'q', 15));
  ExpectCursor(24, 2);
}

TEST_F(ScreenText, OpenAndClearResetTheCursor) {
  // Neither the default 15 nor 0, so keeping the colour on a clear can be told from resetting it
  // on an open.
  screen.SetTextColour(40);
  screen.SetTextPosition(7, 9);
  screen.PlotPixel(5, 5, 3);
  screen.ClearScreen();
  ExpectCursor(1, 1);
  EXPECT_EQ(screen.TextColour(), 40);
  EXPECT_EQ(screen.At(5, 5), 0);
  screen.SetTextPosition(7, 9);
  screen.OpenScreen();
  ExpectCursor(1, 1);
  EXPECT_EQ(screen.TextColour(), 15);
}

TEST_F(ScreenText, OutOfRangeColourOrPositionIsIllegal) {
  constexpr const char* kIllegal = "Illegal function call";
  EXPECT_EQ(FatalMessage([&] { screen.SetTextColour(256); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.SetTextColour(-1); }), kIllegal);
  EXPECT_EQ(FatalMessage([&] { screen.SetTextColour(255); }), "");
  // Column 41 is refused here even though printing can leave the cursor there.
  const std::pair<int, int> bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-3, 5}};
  for (const auto& place : bad) {
    EXPECT_EQ(FatalMessage([&] { screen.SetTextPosition(place.first, place.second); }), kIllegal)
        << place.first << "," << place.second;
  }
  EXPECT_EQ(FatalMessage([&] { screen.SetTextPosition(25, 40); }), "");
  ExpectCursor(25, 40);
}

}  // namespace
}  // namespace plonk

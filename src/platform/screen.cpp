#include "platform/screen.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/font8x8.hpp"

namespace plonk {

namespace {
constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kCell = 8;
// Rows 1..24 scroll; row 25 stays put.
constexpr int kScrollRows = 24;

// For each glyph row byte, the eight cell pixels as one word in memory order: 0xFF under its set
// bits (leftmost pixel in the high bit), 0 elsewhere. A cell row is then one masked store.
constexpr std::array<std::uint64_t, 256> BuildRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::uint64_t word = 0;
    for (int x = 0; x < 8; ++x) {
      // Pixel x is byte x in memory.
      const int shift = std::endian::native == std::endian::little ? 8 * x : 8 * (7 - x);
      if ((bits & (0x80 >> x)) != 0) word |= std::uint64_t{0xFF} << shift;
    }
    masks[bits] = word;
  }
  return masks;
}
constexpr auto kRowMasks = BuildRowMasks();
}  // namespace

Screen::Screen() = default;

void Screen::OpenScreen() {
  pixels_.fill(0);
  textColour_ = 15;
  row_ = 1;
  column_ = 1;
}

void Screen::ClearScreen() {
  pixels_.fill(0);
  row_ = 1;
  column_ = 1;
}

void Screen::SetTextColour(int colour) {
  if (colour < 0 || colour > 255) IllegalFunctionCall();
  textColour_ = colour;
}

void Screen::SetTextPosition(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) IllegalFunctionCall();
  row_ = row;
  column_ = column;
}

void Screen::PrintText(std::string_view text, bool endLine) {
  PrintItem(text, endLine);
}

void Screen::PrintNumber(std::int16_t value, bool endLine) {
  char text[16];
  const int length = FormatNumber(value, text);
  PrintItem(std::string_view(text, static_cast<std::size_t>(length)), endLine);
}

void Screen::PrintNumber(float value, bool endLine) {
  char text[16];
  const int length = FormatNumber(value, text);
  PrintItem(std::string_view(text, static_cast<std::size_t>(length)), endLine);
}

void Screen::PrintItem(std::string_view text, bool endLine) {
  // An item that does not fit the rest of the row starts on the next one, unless it is already
  // at the row's start.
  const int columnsLeft = kColumns + 1 - column_;
  if (column_ != 1 && static_cast<int>(text.size()) > columnsLeft) LineEnd();
  for (const char ch : text) {
    if (column_ > kColumns) LineEnd();
    PutChar(static_cast<unsigned char>(ch));
    ++column_;
  }
  if (endLine) LineEnd();
}

void Screen::PutChar(unsigned char ch) {
  static constexpr Glyph8x8 kBlank{};
  const Glyph8x8& glyph =
      (ch >= kFontFirstChar && ch <= kFontLastChar) ? Font8x8()[ch - kFontFirstChar] : kBlank;
  const std::uint64_t pattern = 0x0101010101010101ull * static_cast<std::uint8_t>(textColour_);
  std::uint8_t* cell = &pixels_[(row_ - 1) * kCell * kWidth + (column_ - 1) * kCell];
  for (int y = 0; y < kCell; ++y, cell += kWidth) {
    const std::uint64_t row = kRowMasks[glyph[y]] & pattern;
    std::memcpy(cell, &row, sizeof row);
  }
}

void Screen::LineEnd() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
    return;
  }
  // Scroll rows 1..24 up one text row and blank the freed row 24.
  const int rowBytes = kCell * kWidth;
  std::memmove(pixels_.data(), pixels_.data() + rowBytes, (kScrollRows - 1) * rowBytes);
  std::fill_n(pixels_.data() + (kScrollRows - 1) * rowBytes, rowBytes, std::uint8_t{0});
  row_ = kScrollRows;
}

}  // namespace plonk

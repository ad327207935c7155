#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace plonk {

struct Rgb {
  std::uint8_t r, g, b;  // 6-bit levels 0..63
};

// The default 256-colour palette, built by its rule.
const std::array<Rgb, 256>& DefaultPalette();

// A 6-bit palette level on 8 bits, to the nearest: round(v * 255 / 63) (never a tie). Every
// picture the game leaves (window, PNG, GIF, browser) expands its levels so.
constexpr std::uint8_t ExpandLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

// How PasteImage combines a captured block with the screen.
enum class PasteMode { Or, Xor };

// A captured block: width*8 and height as little-endian words, then the pixels row by row.
// The game's icon buffers are 276 bytes (enough for 272 pixels).
using ImageBuffer = std::array<std::uint8_t, 276>;

// The 320x200 palette-indexed screen image with its 40x25 text grid. Coordinates and radii are
// taken as reals and rounded with RoundToInteger (ties to even; "Overflow" outside 16 bits);
// integers pass through unchanged. Colours are used modulo 256.
class Screen {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;
  using Pixels = std::array<std::uint8_t, kWidth * kHeight>;

  Screen();

  // Every pixel 0, text colour 15, cursor at row 1, column 1.
  void OpenScreen();
  // Every pixel 0, cursor at row 1, column 1; the text colour stays.
  void ClearScreen();
  void SetTextColour(int colour);
  void SetTextPosition(int row, int column);
  void PrintText(std::string_view text, bool endLine);
  void PrintNumber(std::int16_t value, bool endLine);
  void PrintNumber(float value, bool endLine);

  void DrawLine(double x1, double y1, double x2, double y2, int colour);
  void DrawBox(double x1, double y1, double x2, double y2, int colour);
  void FillBox(double x1, double y1, double x2, double y2, int colour);
  void PlotPixel(double x, double y, int colour);
  // With no aspect the vertical offsets are scaled by 213/256.
  void DrawEllipse(double x, double y, double radius, int colour);
  void DrawEllipse(double x, double y, double radius, int colour, double aspect);

  void CaptureImage(double x1, double y1, double x2, double y2, std::span<std::uint8_t> buffer);
  void PasteImage(double x, double y, std::span<const std::uint8_t> buffer, PasteMode mode);

  const Pixels& Image() const { return pixels_; }
  std::uint8_t At(int x, int y) const { return pixels_[y * kWidth + x]; }
  int TextRow() const { return row_; }
  int TextColumn() const { return column_; }
  int TextColour() const { return textColour_; }

 private:
  void PutChar(unsigned char ch);
  void LineEnd();
  void PrintItem(std::string_view text, bool endLine);
  void HorizontalRun(int y, int xa, int xb, std::uint8_t colour);
  void VerticalRun(int x, int ya, int yb, std::uint8_t colour);
  void LinePixels(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void EllipsePixels(int cx, int cy, int radius, std::uint8_t colour, int scaleKind,
                     std::uint32_t scale);

  Pixels pixels_{};
  int row_ = 1;
  int column_ = 1;
  int textColour_ = 15;
};

// Formats a number as PrintNumber prints it: sign or blank, digits, one trailing blank.
// Returns the length written into out (at most 16 characters).
int FormatNumber(std::int16_t value, char* out);
int FormatNumber(float value, char* out);

}  // namespace plonk

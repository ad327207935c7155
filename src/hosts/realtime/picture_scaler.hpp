#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen.hpp"

namespace plonk {

// A rectangle of pixels, ends excluded.
struct PixelArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  friend bool operator==(const PixelArea&, const PixelArea&) = default;
};

// The parts of the picture that differ between two frames: at most kMaxAreas rectangles of
// game pixels, rows close together merged, so that a moving ball and the paddle cost two small
// rectangles instead of the whole screen. Returns how many it wrote.
inline constexpr int kMaxAreas = 8;
int ChangedAreas(const Screen::Pixels& before, const Screen::Pixels& after,
                 std::array<PixelArea, kMaxAreas>& areas);

// The 320x200 palette picture drawn straight into 32-bit pixels of any size in one pass: each
// window pixel takes the colour of the game pixel it lies in, or, where it straddles the edge
// between two game pixels (a stretch by a factor that is not whole, such as 3.6 rows per game
// row at 960x720), the two colours in proportion to how much of each it covers. Whole game
// pixels therefore stay sharp and flat; only the edge rows and columns are blended. Colours
// are 32-bit values with 8-bit channels in any order (the window's own format).
class PictureScaler {
 public:
  using Colours = std::array<std::uint32_t, 256>;

  // The size of the picture on the window. Allocates; everything else does not.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The window pixels that show any part of the game pixels in area.
  PixelArea Showing(const PixelArea& gameArea) const;

  // Draws the window pixels of area (picture coordinates, within Width x Height) into out,
  // the picture's top-left pixel, rows pitch pixels apart.
  void Draw(const Screen::Pixels& picture, const Colours& colours, const PixelArea& area,
            std::uint32_t* out, std::ptrdiff_t pitch);

  // Channel by channel: a x (256 - weight) / 256 + b x weight / 256, to the nearest.
  static std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t low =
        ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8 & 0x00FF00FFu;
    const std::uint32_t high =
        (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) &
        0xFF00FF00u;
    return low | high;
  }

 private:
  // For each window pixel along one axis: the game pixel it starts in, and the share (of 256)
  // of the next game pixel in it (0 for a pixel inside one game pixel).
  struct Axis {
    std::vector<std::int16_t> first;
    std::vector<std::uint16_t> next;
    // For each game pixel: the first window pixel showing it, and one past the last.
    std::vector<std::int32_t> begin, end;
    void Build(int source, int size);
  };

  const std::uint32_t* Row(const Screen::Pixels& picture, const Colours& colours, int gameRow,
                           int keep, int x0, int x1);

  int width_ = 0;
  int height_ = 0;
  Axis columns_;
  Axis rows_;
  // Two game rows expanded to window width, reused from one window row to the next.
  std::array<std::vector<std::uint32_t>, 2> cache_;
  std::array<int, 2> cachedRow_{-1, -1};
};

}  // namespace plonk

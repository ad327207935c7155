#include "media/video_picture.hpp"

#include <cmath>
#include <cstring>

#include "media/file_palette.hpp"

namespace plonk {
namespace {

std::uint8_t Level(double value) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(value, 0.0), 255.0)));
}

constexpr int kChromaWidth = kVideoWidth / 2;
static_assert(kVideoScaleY % 2 == 0, "a chroma row must lie within one game row");

// For each chroma column, the game columns its two frame columns show.
struct ChromaColumns {
  std::array<std::uint16_t, kChromaWidth> left{}, right{};
};
const ChromaColumns& Columns() {
  static const ChromaColumns columns = [] {
    ChromaColumns c;
    for (int i = 0; i < kChromaWidth; ++i) {
      c.left[i] = static_cast<std::uint16_t>(2 * i / kVideoScaleX);
      c.right[i] = static_cast<std::uint16_t>((2 * i + 1) / kVideoScaleX);
    }
    return c;
  }();
  return columns;
}

}  // namespace

const std::array<Yuv8, 256>& VideoPalette() {
  static const std::array<Yuv8, 256> palette = [] {
    std::array<Yuv8, 256> out{};
    // BT.709's weights of red and blue in luma.
    constexpr double kRed = 0.2126, kBlue = 0.0722, kGreen = 1.0 - kRed - kBlue;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Rgb8 c = FilePalette()[i];
      const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
      const double y = kRed * r + kGreen * g + kBlue * b;
      out[i] = {Level(16.0 + 219.0 * y), Level(128.0 + 224.0 * (b - y) / (2.0 * (1.0 - kBlue))),
                Level(128.0 + 224.0 * (r - y) / (2.0 * (1.0 - kRed)))};
    }
    return out;
  }();
  return palette;
}

void DrawVideoFrame(const Screen::Pixels& pixels, const YuvPlanes& planes,
                    const Screen::Pixels* previous) {
  const auto& palette = VideoPalette();
  const ChromaColumns& columns = Columns();
  for (int gy = 0; gy < Screen::kHeight; ++gy) {
    const std::size_t at = static_cast<std::size_t>(gy) * Screen::kWidth;
    const std::uint8_t* row = pixels.data() + at;
    if (previous != nullptr && std::memcmp(row, previous->data() + at, Screen::kWidth) == 0)
      continue;
    // One luma row of the block row, each game pixel one 8-byte store of its level (the next
    // pixel's store overwrites the 3 bytes too many), then copies of it down the block.
    std::array<std::uint8_t, kVideoWidth + 8> line;
    for (int gx = 0; gx < Screen::kWidth; ++gx) {
      const std::uint64_t level = palette[row[gx]].y * 0x0101010101010101ull;
      std::memcpy(line.data() + gx * kVideoScaleX, &level, sizeof level);
    }
    std::uint8_t* y = planes.y + gy * kVideoScaleY * planes.yStride;
    for (int copy = 0; copy < kVideoScaleY; ++copy)
      std::memcpy(y + copy * planes.yStride, line.data(), kVideoWidth);
    // The same for the chroma rows of the block row.
    constexpr int kChromaRows = kVideoScaleY / 2;
    std::uint8_t* u = planes.u + gy * kChromaRows * planes.uStride;
    std::uint8_t* v = planes.v + gy * kChromaRows * planes.vStride;
    for (int i = 0; i < kChromaWidth; ++i) {
      const Yuv8 a = palette[row[columns.left[i]]];
      const Yuv8 b = palette[row[columns.right[i]]];
      u[i] = static_cast<std::uint8_t>((a.u + b.u + 1) / 2);
      v[i] = static_cast<std::uint8_t>((a.v + b.v + 1) / 2);
    }
    for (int copy = 1; copy < kChromaRows; ++copy) {
      std::memcpy(u + copy * planes.uStride, u, kChromaWidth);
      std::memcpy(v + copy * planes.vStride, v, kChromaWidth);
    }
  }
}

}  // namespace plonk

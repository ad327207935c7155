/*
 * Finds the rectangles where two pictures differ and draws a picture at window size. Resize builds
 * one table per axis, which maps window pixels to game pixels with a blend share, and game pixels
 * back to window pixels. Showing reads the backward half to turn a game rectangle into a window
 * one, and Draw reads the forward half, widening game rows through a two-row cache. Until Resize
 * has set a size, Draw returns without drawing.
 */
#include "hosts/realtime/picture_scaler.hpp"

#include <algorithm>
#include <cstring>

namespace plonk {

namespace {

// Rows with no more than this many unchanged rows between them are drawn as one rectangle.
constexpr int kRowGap = 3;

// The first and one past the last column where the two rows differ; false when they do not.
bool DifferingColumns(const std::uint8_t* a, const std::uint8_t* b, int& x0, int& x1) {
  if (std::memcmp(a, b, Screen::kWidth) == 0) return false;
  x0 = 0;
  // The rows are known to differ by now, so both scans stop at a differing pixel and need no
  // bounds check.
  while (a[x0] == b[x0])
    ++x0;
  x1 = Screen::kWidth;
  while (a[x1 - 1] == b[x1 - 1])
    --x1;
  return true;
}

}  // namespace

int ChangedAreas(const Screen::Pixels& before, const Screen::Pixels& after,
                 std::array<PixelArea, kMaxAreas>& areas) {
  int count = 0;
  for (int y = 0; y < Screen::kHeight; ++y) {
    int x0 = 0;
    int x1 = 0;
    const std::size_t at = static_cast<std::size_t>(y) * Screen::kWidth;
    if (!DifferingColumns(before.data() + at, after.data() + at, x0, x1)) continue;
    // Joined to the last rectangle when close below it, or when there is no room for another.
    if (count > 0 && (y - areas[count - 1].y1 <= kRowGap || count == kMaxAreas)) {
      // y1 is one past the last row: a rectangle ending with row 10 has y1 = 11 and still takes in
      // row 14, because 14 - 11 = 3, but row 15 starts a new one while there is room.
      PixelArea& last = areas[count - 1];
      last.x0 = std::min(last.x0, x0);
      last.x1 = std::max(last.x1, x1);
      last.y1 = y + 1;
    } else {
      areas[count++] = PixelArea{x0, y, x1, y + 1};
    }
  }
  return count;
}

void PictureScaler::Axis::Build(int source, int size) {
  first.assign(static_cast<std::size_t>(size), 0);
  next.assign(static_cast<std::size_t>(size), 0);
  begin.assign(static_cast<std::size_t>(source), size);
  end.assign(static_cast<std::size_t>(source), 0);
  for (int i = 0; i < size; ++i) {
    // Window pixel i covers [i, i + 1) x source / size of the game pixels.
    int k = 0;
    int share = 0;
    if (size >= source) {
      k = i * source / size;
      // For 200 rows on 720, window row 3 starts in game row 0 and over = 4 x 200 - 720 = 80, so
      // 80 / 200 of it lies in row 1: share 102 of 256. The last window pixel ends exactly where
      // the source does, so its over is 0 and no blend reads past the last game pixel.
      const int over = (i + 1) * source - (k + 1) * size;  // in units of 1 / size
      if (over > 0) share = (over * 256 + source / 2) / source;
      if (share >= 256) {
        ++k;
        share = 0;
      }
    } else {
      k = (2 * i + 1) * source / (2 * size);  // fewer window pixels than game pixels: nearest
    }
    first[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(k);
    next[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(share);
    const int last = share > 0 ? k + 1 : k;
    for (int g = k; g <= last; ++g) {
      // A blended window pixel counts for both game pixels it shows. With 200 rows on 720, game
      // row 1 gets begin 3 and end 8, as window rows 3 and 7 are shared with its neighbours.
      begin[static_cast<std::size_t>(g)] = std::min(begin[static_cast<std::size_t>(g)], i);
      end[static_cast<std::size_t>(g)] = std::max(end[static_cast<std::size_t>(g)], i + 1);
    }
  }
  // A game pixel that no window pixel shows (only when shrinking) borrows its neighbour's.
  for (int g = 1; g < source; ++g) {
    if (begin[static_cast<std::size_t>(g)] >= end[static_cast<std::size_t>(g)]) {
      begin[static_cast<std::size_t>(g)] = end[static_cast<std::size_t>(g)] =
          end[static_cast<std::size_t>(g - 1)];
    }
  }
}

void PictureScaler::Resize(int width, int height) {
  // At least one pixel each way, because Build divides by the size.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  columns_.Build(Screen::kWidth, width);
  rows_.Build(Screen::kHeight, height);
  for (auto& row : cache_)
    row.assign(static_cast<std::size_t>(width), 0);
  cachedRow_ = {-1, -1};
}

PixelArea PictureScaler::Showing(const PixelArea& gameArea) const {
  if (width_ == 0 || gameArea.Empty()) return {};
  const auto x0 = static_cast<std::size_t>(std::clamp(gameArea.x0, 0, Screen::kWidth - 1));
  // The end is excluded, so the last game pixel inside the area is x1 - 1.
  const auto x1 = static_cast<std::size_t>(std::clamp(gameArea.x1, 1, Screen::kWidth) - 1);
  const auto y0 = static_cast<std::size_t>(std::clamp(gameArea.y0, 0, Screen::kHeight - 1));
  const auto y1 = static_cast<std::size_t>(std::clamp(gameArea.y1, 1, Screen::kHeight) - 1);
  return PixelArea{columns_.begin[x0], rows_.begin[y0], columns_.end[x1], rows_.end[y1]};
}

const std::uint32_t* PictureScaler::Row(const Screen::Pixels& picture, const Colours& colours,
                                        int gameRow, int keep, int x0, int x1) {
  for (std::size_t s = 0; s < 2; ++s) {
    if (cachedRow_[s] == gameRow) return cache_[s].data();
  }
  // Overwrites the slot that does not hold keep, the other row of the pair being blended. Draw's
  // upper pointer therefore stays valid while the lower row is built.
  const std::size_t s = cachedRow_[0] == keep ? 1 : 0;
  std::uint32_t* row = cache_[s].data();
  const std::uint8_t* source =
      picture.data() + static_cast<std::ptrdiff_t>(gameRow) * Screen::kWidth;
  for (int x = x0; x < x1; ++x) {
    const auto i = static_cast<std::size_t>(x);
    const int g = columns_.first[i];
    const std::uint32_t share = columns_.next[i];
    const std::uint32_t c = colours[source[g]];
    row[i] = share == 0 ? c : Blend(c, colours[source[g + 1]], share);
  }
  cachedRow_[s] = gameRow;
  return row;
}

void PictureScaler::Draw(const Screen::Pixels& picture, const Colours& colours,
                         const PixelArea& area, std::uint32_t* out, std::ptrdiff_t pitch) {
  const int x0 = std::clamp(area.x0, 0, width_);
  const int x1 = std::clamp(area.x1, 0, width_);
  const int y0 = std::clamp(area.y0, 0, height_);
  const int y1 = std::clamp(area.y1, 0, height_);
  // Also covers a scaler with no size yet, whose width and height of 0 clamp every area to
  // nothing.
  if (x0 >= x1 || y0 >= y1) return;
  // The cached rows hold only the columns of one area.
  cachedRow_ = {-1, -1};
  const auto span = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
  for (int y = y0; y < y1; ++y) {
    const int g = rows_.first[static_cast<std::size_t>(y)];
    const std::uint32_t share = rows_.next[static_cast<std::size_t>(y)];
    std::uint32_t* target = out + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t* upper = Row(picture, colours, g, g + 1, x0, x1);
    if (share == 0) {
      std::memcpy(target + x0, upper + x0, span);
      continue;
    }
    // The lower row often serves as the upper row of the next window row: at 200 rows on 720,
    // window row 3 blends game rows 0 and 1, and row 4 copies row 1 from the cache.
    const std::uint32_t* lower = Row(picture, colours, g + 1, g, x0, x1);
    for (int x = x0; x < x1; ++x)
      target[x] = Blend(upper[x], lower[x], share);
  }
}

}  // namespace plonk

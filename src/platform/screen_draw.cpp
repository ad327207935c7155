#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/convert.hpp"
#include "platform/errors.hpp"
#include "platform/screen.hpp"

namespace plonk {

namespace {

constexpr int kMaxX = Screen::kWidth - 1;
constexpr int kMaxY = Screen::kHeight - 1;

// How DrawEllipse scales its offsets.
enum ScaleKind : int { kNoScale = 0, kVerticalScale = 1, kHorizontalScale = 2 };
// 213/256 as a 16-bit fraction: the ellipse drawn when no aspect is given.
constexpr std::uint32_t kDefaultScale = 213 * 256;
constexpr std::uint32_t kUnitScale = 65536;

std::uint8_t ColourByte(int colour) {
  return static_cast<std::uint8_t>(colour & 0xFF);
}

bool OnScreen(int x, int y) {
  return x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY;
}

// The nearest whole number (ties to even) as an integer; beyond +-2^52 and NaN are an
// "Overflow".
std::int64_t RoundWhole(double x) {
  if (!(std::fabs(x) < 4.5e15)) OverflowError();
  return RoundHalfEvenWhole(x);
}

// Clips a slanted line to the screen (Liang-Barsky on the integer end points). Returns false if
// no part of it is on the screen.
bool ClipSlanted(int& x1, int& y1, int& x2, int& y2) {
  // With both ends on the screen the clip below keeps the line whole; skip its divisions.
  if (OnScreen(x1, y1) && OnScreen(x2, y2)) return true;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(x1), static_cast<double>(kMaxX - x1),
                       static_cast<double>(y1), static_cast<double>(kMaxY - y1)};
  double t0 = 0.0;
  double t1 = 1.0;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  const int ox = x1;
  const int oy = y1;
  // The clamp only absorbs rounding of the crossing point at the edge.
  if (t0 > 0.0) {
    x1 = std::clamp(static_cast<int>(std::lround(ox + t0 * dx)), 0, kMaxX);
    y1 = std::clamp(static_cast<int>(std::lround(oy + t0 * dy)), 0, kMaxY);
  }
  if (t1 < 1.0) {
    x2 = std::clamp(static_cast<int>(std::lround(ox + t1 * dx)), 0, kMaxX);
    y2 = std::clamp(static_cast<int>(std::lround(oy + t1 * dy)), 0, kMaxY);
  }
  return true;
}

}  // namespace

namespace {

// count (1 or more) pixels of one colour from out. Short runs (most of them) in whole words,
// the last one overlapping the one before: an inlined memset of unknown length becomes a
// "rep stos" whose start-up costs more than a short run. Long ones go to the library's memset.
inline void FillRun(std::uint8_t* out, int count, std::uint8_t colour) {
  const std::uint64_t pattern = 0x0101010101010101ull * colour;
  if (count >= 128) {
    std::memset(out, colour, static_cast<std::size_t>(count));
  } else if (count > 64) {
    const std::uint64_t wide[2] = {pattern, pattern};
    std::uint8_t* const last = out + count - 16;
    for (; out < last; out += 16)
      std::memcpy(out, wide, 16);
    std::memcpy(last, wide, 16);
  } else if (count >= 32) {
    const std::uint64_t wide[2] = {pattern, pattern};
    std::memcpy(out, wide, 16);
    std::memcpy(out + 16, wide, 16);
    std::memcpy(out + count - 32, wide, 16);
    std::memcpy(out + count - 16, wide, 16);
  } else if (count >= 16) {
    const std::uint64_t wide[2] = {pattern, pattern};
    std::memcpy(out, wide, 16);
    std::memcpy(out + count - 16, wide, 16);
  } else if (count >= 8) {
    std::memcpy(out, &pattern, 8);
    std::memcpy(out + count - 8, &pattern, 8);
  } else if (count >= 4) {
    const auto narrow = static_cast<std::uint32_t>(pattern);
    std::memcpy(out, &narrow, 4);
    std::memcpy(out + count - 4, &narrow, 4);
  } else {
    for (int i = 0; i < count; ++i)
      out[i] = colour;
  }
}

}  // namespace

void Screen::HorizontalRun(int y, int xa, int xb, std::uint8_t colour) {
  FillRun(&pixels_[y * kWidth + xa], xb - xa + 1, colour);
}

void Screen::VerticalRun(int x, int ya, int yb, std::uint8_t colour) {
  std::uint8_t* out = &pixels_[ya * kWidth + x];
  int count = yb - ya + 1;
  for (; count >= 4; count -= 4, out += 4 * kWidth) {
    out[0] = colour;
    out[kWidth] = colour;
    out[2 * kWidth] = colour;
    out[3 * kWidth] = colour;
  }
  for (; count > 0; --count, out += kWidth)
    *out = colour;
}

void Screen::LinePixels(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // Both end points are on the screen, so every pixel of the line is too.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  if (dy == 0) {
    HorizontalRun(y1, x1, x2, colour);
    return;
  }
  const int step = dy >= 0 ? 1 : -1;
  if (dx == 0) {
    VerticalRun(x1, std::min(y1, y2), std::max(y1, y2), colour);
    return;
  }
  const int ady = std::abs(dy);
  const int major = std::max(dx, ady);
  const int minor = std::min(dx, ady);
  const bool alongX = dx > ady;
  int d = 4 * minor - major;
  int x = x1;
  int y = y1;
  for (int i = 0; i <= major; ++i) {
    pixels_[y * kWidth + x] = colour;
    if (d >= 0) {
      d += 4 * (minor - major);
      ++x;
      y += step;
    } else {
      d += 4 * minor;
      if (alongX) {
        ++x;
      } else {
        y += step;
      }
    }
  }
}

namespace {

// Clips a line given in whole pixels and draws what is left of it.
template <typename Draw>
void ClipLine(int x1, int y1, int x2, int y2, Draw draw) {
  if (y1 == y2) {
    if (y1 < 0 || y1 > kMaxY) return;
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kMaxX);
    if (left <= right) draw(left, y1, right, y2);
    return;
  }
  if (x1 == x2) {
    if (x1 < 0 || x1 > kMaxX) return;
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kMaxY);
    if (top <= bottom) draw(x1, top, x2, bottom);
    return;
  }
  if (ClipSlanted(x1, y1, x2, y2)) draw(x1, y1, x2, y2);
}

}  // namespace

void Screen::DrawLine(double x1, double y1, double x2, double y2, int colour) {
  const int ix1 = RoundToInteger(x1);
  const int iy1 = RoundToInteger(y1);
  const int ix2 = RoundToInteger(x2);
  const int iy2 = RoundToInteger(y2);
  const std::uint8_t c = ColourByte(colour);
  // Level and upright lines (most of them) straight to their runs.
  ClipLine(ix1, iy1, ix2, iy2, [&](int a, int b, int e, int f) {
    if (b == f) {
      HorizontalRun(b, std::min(a, e), std::max(a, e), c);
    } else if (a == e) {
      VerticalRun(a, std::min(b, f), std::max(b, f), c);
    } else {
      LinePixels(a, b, e, f, c);
    }
  });
}

void Screen::DrawBox(double x1, double y1, double x2, double y2, int colour) {
  const int ix1 = RoundToInteger(x1);
  const int iy1 = RoundToInteger(y1);
  const int ix2 = RoundToInteger(x2);
  const int iy2 = RoundToInteger(y2);
  const std::uint8_t c = ColourByte(colour);
  // Four edges, each clipped on its own: rows iy1 and iy2, columns ix1 and ix2.
  const int left = std::max(std::min(ix1, ix2), 0);
  const int right = std::min(std::max(ix1, ix2), kMaxX);
  if (left <= right) {
    if (iy1 >= 0 && iy1 <= kMaxY) HorizontalRun(iy1, left, right, c);
    if (iy2 != iy1 && iy2 >= 0 && iy2 <= kMaxY) HorizontalRun(iy2, left, right, c);
  }
  const int top = std::max(std::min(iy1, iy2), 0);
  const int bottom = std::min(std::max(iy1, iy2), kMaxY);
  if (top <= bottom) {
    if (ix1 >= 0 && ix1 <= kMaxX) VerticalRun(ix1, top, bottom, c);
    if (ix2 != ix1 && ix2 >= 0 && ix2 <= kMaxX) VerticalRun(ix2, top, bottom, c);
  }
}

void Screen::FillBox(double x1, double y1, double x2, double y2, int colour) {
  const int ix1 = RoundToInteger(x1);
  const int iy1 = RoundToInteger(y1);
  const int ix2 = RoundToInteger(x2);
  const int iy2 = RoundToInteger(y2);
  int left = std::min(ix1, ix2);
  int right = std::max(ix1, ix2);
  int top = std::min(iy1, iy2);
  int bottom = std::max(iy1, iy2);
  if (right < 0 || left > kMaxX || bottom < 0 || top > kMaxY) return;
  left = std::max(left, 0);
  right = std::min(right, kMaxX);
  top = std::max(top, 0);
  bottom = std::min(bottom, kMaxY);
  const std::uint8_t c = ColourByte(colour);
  std::uint8_t* row = &pixels_[top * kWidth + left];
  const int count = right - left + 1;
  for (int y = top; y <= bottom; ++y, row += kWidth)
    FillRun(row, count, c);
}

void Screen::PlotPixel(double x, double y, int colour) {
  const int ix = RoundToInteger(x);
  const int iy = RoundToInteger(y);
  if (OnScreen(ix, iy)) pixels_[iy * kWidth + ix] = ColourByte(colour);
}

void Screen::DrawEllipse(double x, double y, double radius, int colour) {
  const int cx = RoundToInteger(x);
  const int cy = RoundToInteger(y);
  const int r = RoundToInteger(radius);
  if (r < 0) IllegalFunctionCall();
  EllipsePixels(cx, cy, r, ColourByte(colour), kVerticalScale, kDefaultScale);
}

void Screen::DrawEllipse(double x, double y, double radius, int colour, double aspect) {
  const int cx = RoundToInteger(x);
  const int cy = RoundToInteger(y);
  const int r = RoundToInteger(radius);
  if (r < 0) IllegalFunctionCall();
  int kind = kNoScale;
  std::uint32_t scale = 0;
  if (aspect <= 1.0) {
    // The low 16 bits of the rounded fraction, so -2.1 scales like 0.9 and 0 flattens the shape.
    const std::int64_t whole = RoundWhole(aspect * 65536.0);
    if (whole != kUnitScale) {
      kind = kVerticalScale;
      scale = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole) & 0xFFFF);
    }
  } else if (aspect > 1.0) {
    const auto whole = static_cast<std::uint32_t>(RoundWhole(65536.0 / aspect));  // 0..65536
    if (whole != kUnitScale) {
      kind = kHorizontalScale;
      scale = whole;
    }
  } else {
    OverflowError();  // NaN has no shape
  }
  EllipsePixels(cx, cy, r, ColourByte(colour), kind, scale);
}

namespace {

// The midpoint ellipse (circle) outline of EllipsePixels, with or without a check of each pixel.
template <bool kClip>
void EllipseOutline(std::uint8_t* pixels, int cx, int cy, int radius, std::uint8_t colour,
                    int scaleKind, std::uint32_t scale) {
  const auto scaled = [scale](int n) {
    return static_cast<int>((scale * static_cast<std::uint32_t>(n) + 32768u) / 65536u);
  };
  const auto plot = [&](int dx, int dy) {
    const int px = cx + dx;
    const int py = cy + dy;
    if (!kClip || OnScreen(px, py)) pixels[py * Screen::kWidth + px] = colour;
  };
  const auto plotFour = [&](int dx, int dy) {
    plot(dx, dy);
    plot(-dx, dy);
    plot(dx, -dy);
    plot(-dx, -dy);
  };
  int u = 0;
  int v = radius;
  int d = 1 - radius;
  for (;;) {
    switch (scaleKind) {
      case kVerticalScale:
        plotFour(v, scaled(u));
        plotFour(u, scaled(v));
        break;
      case kHorizontalScale:
        plotFour(scaled(v), u);
        plotFour(scaled(u), v);
        break;
      default:
        plotFour(v, u);
        plotFour(u, v);
        break;
    }
    if (u >= v) break;
    if (d >= 0) {
      d += 2 * (u - v) + 5;
      --v;
    } else {
      d += 2 * u + 3;
    }
    ++u;
  }
}

}  // namespace

void Screen::EllipsePixels(int cx, int cy, int radius, std::uint8_t colour, int scaleKind,
                           std::uint32_t scale) {
  // Every offset is at most the radius (a scale never exceeds 1), so an ellipse whose square
  // around the centre is on the screen needs no pixel checked.
  const bool inside =
      cx - radius >= 0 && cx + radius <= kMaxX && cy - radius >= 0 && cy + radius <= kMaxY;
  if (inside) {
    EllipseOutline<false>(pixels_.data(), cx, cy, radius, colour, scaleKind, scale);
  } else {
    EllipseOutline<true>(pixels_.data(), cx, cy, radius, colour, scaleKind, scale);
  }
}

void Screen::CaptureImage(double x1, double y1, double x2, double y2,
                          std::span<std::uint8_t> buffer) {
  const int ix1 = RoundToInteger(x1);
  const int iy1 = RoundToInteger(y1);
  const int ix2 = RoundToInteger(x2);
  const int iy2 = RoundToInteger(y2);
  const int left = std::min(ix1, ix2);
  const int top = std::min(iy1, iy2);
  const int right = std::max(ix1, ix2);
  const int bottom = std::max(iy1, iy2);
  if (!OnScreen(left, top) || !OnScreen(right, bottom)) IllegalFunctionCall();
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  if (buffer.size() < 4 || static_cast<std::size_t>(w) * h > buffer.size() - 4) {
    IllegalFunctionCall();
  }
  const int widthBits = w * 8;
  buffer[0] = static_cast<std::uint8_t>(widthBits & 0xFF);
  buffer[1] = static_cast<std::uint8_t>(widthBits >> 8);
  buffer[2] = static_cast<std::uint8_t>(h & 0xFF);
  buffer[3] = static_cast<std::uint8_t>(h >> 8);
  std::uint8_t* out = buffer.data() + 4;
  for (int y = top; y <= bottom; ++y, out += w) {
    std::memcpy(out, &pixels_[y * kWidth + left], static_cast<std::size_t>(w));
  }
}

void Screen::PasteImage(double x, double y, std::span<const std::uint8_t> buffer, PasteMode mode) {
  const int left = RoundToInteger(x);
  const int top = RoundToInteger(y);
  if (buffer.size() < 4) IllegalFunctionCall();
  const int w = (buffer[0] | (buffer[1] << 8)) / 8;
  const int h = buffer[2] | (buffer[3] << 8);
  if (w == 0 || h == 0) return;
  // A header claiming more pixels than the buffer holds would read past its end.
  if (static_cast<std::size_t>(w) * h > buffer.size() - 4) IllegalFunctionCall();
  if (!OnScreen(left, top) || !OnScreen(left + w - 1, top + h - 1)) IllegalFunctionCall();
  const std::uint8_t* in = buffer.data() + 4;
  for (int row = 0; row < h; ++row, in += w) {
    std::uint8_t* out = &pixels_[(top + row) * kWidth + left];
    if (mode == PasteMode::Xor) {
      for (int col = 0; col < w; ++col)
        out[col] ^= in[col];
    } else {
      for (int col = 0; col < w; ++col)
        out[col] |= in[col];
    }
  }
}

}  // namespace plonk

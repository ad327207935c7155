#pragma once

#include <algorithm>

namespace plonk {

// The 320x200 picture is shown at 4:3, like on the monitors it was made for.
inline constexpr int kAspectWidth = 4;
inline constexpr int kAspectHeight = 3;

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The window's first size: the largest whole multiple of 320x240 within 80% of the desktop.
inline int InitialScale(int desktopWidth, int desktopHeight) {
  const int byWidth = desktopWidth * 4 / 5 / 320;
  const int byHeight = desktopHeight * 4 / 5 / 240;
  return std::max(1, std::min(byWidth, byHeight));
}

// The scale asked for (the window 320x240 times it), or the largest that fits in the
// display's usable area when that is smaller; at least 1.
inline int FittingScale(int asked, int usableWidth, int usableHeight) {
  const int fits = std::min(usableWidth / 320, usableHeight / 240);
  return std::max(1, std::min(asked, fits));
}

// The largest 4:3 rectangle centred in the output, on a black border.
inline ViewRect Letterbox(int outWidth, int outHeight) {
  ViewRect r;
  if (outWidth * kAspectHeight > outHeight * kAspectWidth) {
    r.h = outHeight;
    r.w = outHeight * kAspectWidth / kAspectHeight;
  } else {
    r.w = outWidth;
    r.h = outWidth * kAspectHeight / kAspectWidth;
  }
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (outWidth - r.w) / 2;
  r.y = (outHeight - r.h) / 2;
  return r;
}

// A thin progress bar in the letterbox: across the border below the picture, or up the border
// to its right; never over the picture. Empty (w or h 0) when the border is too thin for one.
// track is the whole bar, filled its first fraction (0..1).
struct ProgressBar {
  ViewRect track;
  ViewRect filled;
};
inline ProgressBar LetterboxBar(int outWidth, int outHeight, double fraction) {
  const ViewRect view = Letterbox(outWidth, outHeight);
  fraction = std::clamp(fraction, 0.0, 1.0);
  ProgressBar bar;
  const int below = outHeight - view.y - view.h;
  const int right = outWidth - view.x - view.w;
  if (below >= 4) {
    const int thickness = std::clamp(below / 3, 2, 6);
    bar.track = {view.x, view.y + view.h + (below - thickness) / 2, view.w, thickness};
    bar.filled = bar.track;
    bar.filled.w = static_cast<int>(fraction * bar.track.w);
  } else if (right >= 4) {
    const int thickness = std::clamp(right / 3, 2, 6);
    bar.track = {view.x + view.w + (right - thickness) / 2, view.y, thickness, view.h};
    bar.filled = bar.track;
    bar.filled.h = static_cast<int>(fraction * bar.track.h);
    bar.filled.y = bar.track.y + bar.track.h - bar.filled.h;  // it fills from the bottom up
  }
  return bar;
}

// The whole multiple of a size that reaches at least wanted, within limit.
inline int UpscaleFactor(int size, int wanted, int limit) {
  const int factor = (wanted + size - 1) / size;
  return std::clamp(factor, 1, std::max(1, limit / size));
}

}  // namespace plonk

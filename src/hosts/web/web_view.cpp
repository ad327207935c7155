/*
 * Turns palette-indexed screens into two RGBA pictures, one at game size and one scaled, redrawing
 * just the rectangles that differ from the last screen drawn. Update compares the new screen with
 * last_, recolours those rectangles through rgba_ and records each in both coordinate systems.
 * Resize sets whole_, which makes the next Update skip the comparison and redraw everything.
 */
#include "hosts/web/web_view.hpp"

#include <algorithm>
#include <cstddef>

namespace plonk {

WebView::WebView() {
  const auto& palette = DefaultPalette();
  // A colour whose levels expand to red 0xff, green 0x80 and blue 0 packs to 0xff0080ff.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Canvas ImageData is RGBA in memory order: little-endian 0xAABBGGRR.
    rgba_[i] = 0xff000000u | std::uint32_t{ExpandLevel(palette[i].b)} << 16 |
               std::uint32_t{ExpandLevel(palette[i].g)} << 8 | ExpandLevel(palette[i].r);
  }
  areas_.reserve(kMaxAreas);
  Resize(Screen::kWidth, Screen::kHeight);
}

void WebView::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // An unchanged size keeps the picture and avoids a full redraw.
  if (width == scaler_.Width() && height == scaler_.Height()) return;
  scaler_.Resize(width, height);
  shown_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xff000000u);
  whole_ = true;
}

bool WebView::Update(const Screen::Pixels& screen) {
  areas_.clear();
  std::array<PixelArea, kMaxAreas> changed;
  int count = 0;
  if (whole_) {
    changed[0] = PixelArea{0, 0, Screen::kWidth, Screen::kHeight};
    count = 1;
  } else {
    count = ChangedAreas(last_, screen, changed);
  }
  if (count == 0) return false;
  whole_ = false;
  // Copied only after the comparison above, which needs the previous screen.
  last_ = screen;
  for (int i = 0; i < count; ++i) {
    const PixelArea& game = changed[static_cast<std::size_t>(i)];
    for (int y = game.y0; y < game.y1; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * Screen::kWidth;
      for (int x = game.x0; x < game.x1; ++x)
        game_[row + static_cast<std::size_t>(x)] = rgba_[screen[row + static_cast<std::size_t>(x)]];
    }
    const PixelArea shown = scaler_.Showing(game);
    scaler_.Draw(screen, rgba_, shown, shown_.data(), scaler_.Width());
    areas_.push_back({game, shown});
  }
  return true;
}

}  // namespace plonk

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/realtime/picture_scaler.hpp"
#include "platform/screen.hpp"

namespace plonk {

// The page's two pictures of the game's screen: the game's own 320x200 pixels (the canvas the
// tests read) and the picture shown, at the page's size in device pixels, scaled as the
// desktop's window is (flat game pixels, blended edge rows and columns). Both are canvas RGBA
// through the default palette. Only what changed since the last update is redrawn, and the
// page is told where, so that it uploads just those rectangles.
class WebView {
 public:
  WebView();

  // The shown picture's size in device pixels; it is redrawn whole at the next update.
  void Resize(int width, int height);
  int Width() const { return scaler_.Width(); }
  int Height() const { return scaler_.Height(); }

  // Brings both pictures up to screen; false when nothing changed. Areas() then holds each
  // changed rectangle twice: in game pixels and in shown pixels.
  bool Update(const Screen::Pixels& screen);
  struct Area {
    PixelArea game;
    PixelArea shown;
  };
  const std::vector<Area>& Areas() const { return areas_; }

  const std::uint32_t* GamePixels() const { return game_.data(); }
  const std::uint32_t* ShownPixels() const { return shown_.data(); }

 private:
  PictureScaler scaler_;
  PictureScaler::Colours rgba_{};
  Screen::Pixels last_{};
  bool whole_ = true;  // the next update redraws everything
  std::array<std::uint32_t, Screen::kWidth * Screen::kHeight> game_{};
  std::vector<std::uint32_t> shown_;
  std::vector<Area> areas_;
};

}  // namespace plonk

// Drawing into the window's own pixels: only what changed, scaled on the CPU.
#include "hosts/sdl/window/presenter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "hosts/realtime/view_geometry.hpp"
#include "hosts/sdl/window/window_size.hpp"

namespace plonk {

void Presenter::ComposeSurface() {
  // Fetched again each time: a resize or a fullscreen switch gives the window a new one, of
  // the size the window really has.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
  if (stale_ || surface != surface_) {
    // What the window system shows of the pixels, should SDL take the window to be larger.
    outWidth_ = surface->w;
    outHeight_ = surface->h;
    int width = 0;
    int height = 0;
    if (RealWindowSize(window_, width, height)) {
      outWidth_ = std::min(outWidth_, width);
      outHeight_ = std::min(outHeight_, height);
    }
  }
  const ViewRect view = Letterbox(std::max(outWidth_, 1), std::max(outHeight_, 1));
  if (surface != surface_ || view.w != scaler_.Width() || view.h != scaler_.Height()) {
    surface_ = surface;
    stale_ = true;
    const auto& palette = DefaultPalette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
      colours_[i] = SDL_MapRGB(surface->format, ExpandLevel(palette[i].r),
                               ExpandLevel(palette[i].g), ExpandLevel(palette[i].b));
    }
  }
  scaler_.Resize(view.w, view.h);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* origin =
      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                       static_cast<std::ptrdiff_t>(view.y) * surface->pitch) +
      view.x;
  const std::ptrdiff_t pitch = surface->pitch / 4;
  dirtyCount_ = 0;
  if (stale_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaler_.Draw(picture_, colours_, PixelArea{0, 0, view.w, view.h}, origin, pitch);
    dirty_[dirtyCount_++] = SDL_Rect{0, 0, surface->w, surface->h};
    stale_ = false;
    barStale_ = true;  // the border was cleared
  } else {
    std::array<PixelArea, kMaxAreas> changed;
    const int count = ChangedAreas(drawn_, picture_, changed);
    for (int i = 0; i < count; ++i) {
      const PixelArea area = scaler_.Showing(changed[static_cast<std::size_t>(i)]);
      scaler_.Draw(picture_, colours_, area, origin, pitch);
      dirty_[static_cast<std::size_t>(dirtyCount_++)] =
          SDL_Rect{view.x + area.x0, view.y + area.y0, area.x1 - area.x0, area.y1 - area.y0};
    }
  }
  drawn_ = picture_;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (barStale_) DrawBarSurface(surface);
}

void Presenter::DrawBarSurface(SDL_Surface* surface) {
  SDL_Rect track{};
  SDL_Rect filled{};
  if (!TakeBar(outWidth_, outHeight_, track, filled)) return;
  SDL_FillRect(surface, &track, SDL_MapRGB(surface->format, 48, 48, 48));
  if (filled.w > 0 && filled.h > 0)
    SDL_FillRect(surface, &filled, SDL_MapRGB(surface->format, 170, 170, 170));
  if (dirtyCount_ < static_cast<int>(dirty_.size()))
    dirty_[static_cast<std::size_t>(dirtyCount_++)] = track;
}

}  // namespace plonk

// Drawing through a GPU renderer: a 320x200 texture, blown up by whole pixels, then smoothly
// to the 4:3 rectangle.
#include "hosts/sdl/window/presenter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "hosts/realtime/view_geometry.hpp"
#include "hosts/sdl/window/window_size.hpp"

namespace plonk {

// Tries a renderer with vsync, then any, then the software one. What was really obtained is read
// back from its flags, since the request alone proves nothing.
bool Presenter::OpenRenderer(std::string& error) {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    // A size of 0 means the driver states no limit, so maxTexture_ keeps its value. The smaller
    // side is used because one limit serves both width and height.
    if (info.max_texture_width > 0 && info.max_texture_height > 0)
      maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              Screen::kWidth, Screen::kHeight);
  if (screen_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  // The palette is turned into ready ARGB pixels once, so an upload is a table lookup per pixel.
  // Expanded levels 0x12, 0x34 and 0x56 give 0xFF123456, fully opaque.
  const auto& palette = DefaultPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours_[i] = 0xFF000000u | std::uint32_t{ExpandLevel(palette[i].r)} << 16 |
                  std::uint32_t{ExpandLevel(palette[i].g)} << 8 | ExpandLevel(palette[i].b);
  }
  return true;
}

bool Presenter::PresentsWaitForRefresh() {
  // Vsync is often asked for but not honoured (virtual displays, some drivers): presents that
  // come back faster than the refresh give it away.
  constexpr int kFrames = 8;
  // One present before the clock starts, so that first-time work and a partly elapsed refresh do
  // not count in the average.
  Present();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i)
    Present();
  const auto each = (std::chrono::steady_clock::now() - start) / kFrames;
  // True when a present takes at least three quarters of a refresh on average. At 60 Hz the mark
  // is 3 s / 240 = 12.5 ms: 16.7 ms passes, 2 ms does not.
  return each * RefreshRate() * 4 >= std::chrono::seconds(3);
}

// Locked memory need not hold the old picture, so every pixel is written, not just changed ones.
void Presenter::UploadTexture() {
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &target, &pitch) != 0) return;
  auto* rows = static_cast<std::uint8_t*>(target);
  for (int y = 0; y < Screen::kHeight; ++y) {
    // The pitch is in bytes and may be more than the width times 4, so the row is found in bytes
    // before the cast.
    auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* source = picture_.data() + y * Screen::kWidth;
    for (int x = 0; x < Screen::kWidth; ++x)
      row[x] = colours_[source[x]];
  }
  SDL_UnlockTexture(screen_);
}

// Draws the whole frame but does not present it.
void Presenter::ComposeRenderer() {
  // Kept in a variable because both flags are cleared before the scaled copy below needs the
  // answer.
  const bool redraw = textureStale_ || stale_;
  if (redraw) UploadTexture();
  textureStale_ = false;
  // The output size as it is now, after any resize or fullscreen switch.
  int outWidth = 0;
  int outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const ViewRect view = Letterbox(std::max(outWidth, 1), std::max(outHeight, 1));
  if (targets_) {
    // Width and height get their own whole factors: 3 across and 4 down make 960 by 800. The
    // linear stretch to the 4:3 rectangle then blurs only the edges of these enlarged pixels.
    const int width = Screen::kWidth * UpscaleFactor(Screen::kWidth, view.w, maxTexture_);
    const int height = Screen::kHeight * UpscaleFactor(Screen::kHeight, view.h, maxTexture_);
    bool fresh = false;
    if (scaled_ == nullptr || width != scaledWidth_ || height != scaledHeight_) {
      if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
      if (scaled_ == nullptr) {
        // Later frames skip this block too and draw screen_ directly, so the creation is not tried
        // again each frame.
        targets_ = false;  // fall back to a plain nearest-neighbour stretch
      } else {
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        scaledWidth_ = width;
        scaledHeight_ = height;
        fresh = true;
      }
    }
    // An unchanged picture reuses the scaled texture; a fresh one has no contents yet and must be
    // filled even if the picture is old.
    if (targets_ && (redraw || fresh)) {
      SDL_SetRenderTarget(renderer_, scaled_);
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      // Back to the window, or the clear and copy below would go into scaled_.
      SDL_SetRenderTarget(renderer_, nullptr);
    }
  }
  stale_ = false;
  const SDL_Rect destination{view.x, view.y, view.w, view.h};
  // Set each time, as DrawBarRenderer leaves the colour grey; the clear also blackens the borders
  // around the picture.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, targets_ ? scaled_ : screen_, nullptr, &destination);
  DrawBarRenderer(outWidth, outHeight);
}

// Must run after the picture is copied, so that the bar lies on top. It is placed in output pixels
// and is not scaled with the picture.
void Presenter::DrawBarRenderer(int outWidth, int outHeight) {
  SDL_Rect track{};
  SDL_Rect filled{};
  if (!TakeBar(outWidth, outHeight, track, filled)) return;
  SDL_SetRenderDrawColor(renderer_, 48, 48, 48, 255);
  SDL_RenderFillRect(renderer_, &track);
  SDL_SetRenderDrawColor(renderer_, 170, 170, 170, 255);
  if (filled.w > 0 && filled.h > 0) SDL_RenderFillRect(renderer_, &filled);
}

}  // namespace plonk

#include "hosts/sdl/presenter.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "hosts/realtime/view_geometry.hpp"

namespace plonk {

namespace {

// Whether the renderer draws through OpenGL rasterised on the CPU (Mesa's llvmpipe, softpipe or
// swrast: a virtual display, a machine without a GPU driver). Scaling a whole window through
// that costs most of a core; SDL's own software renderer does the same picture for a fraction.
bool IsSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

}  // namespace

Presenter::Presenter() {
  const auto& palette = DefaultPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours_[i] = 0xFF000000u | std::uint32_t{ExpandLevel(palette[i].r)} << 16 |
                  std::uint32_t{ExpandLevel(palette[i].g)} << 8 | ExpandLevel(palette[i].b);
  }
}

Presenter::~Presenter() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Presenter::Open(std::string& error) {
  int scale = 2;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) scale = InitialScale(desktop.w, desktop.h);
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                             240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  // A renderer named in SDL_RENDER_DRIVER is kept as it is.
  if (renderer_ != nullptr && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
      IsSoftwareGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    // Straight to the window system's framebuffer, not through the CPU-rasterised GL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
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
  Upload(Screen::Pixels{});
  SDL_RaiseWindow(window_);
  if (vsync_) vsync_ = PresentsWaitForRefresh();
  return true;
}

bool Presenter::PresentsWaitForRefresh() {
  // Vsync is often asked for but not honoured (virtual displays, some drivers): presents that
  // come back faster than the refresh give it away.
  constexpr int kFrames = 8;
  Present();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i)
    Present();
  const auto each = (std::chrono::steady_clock::now() - start) / kFrames;
  return each * RefreshRate() * 4 >= std::chrono::seconds(3);
}

void Presenter::Upload(const Screen::Pixels& pixels) {
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &target, &pitch) != 0) return;
  auto* rows = static_cast<std::uint8_t*>(target);
  for (int y = 0; y < Screen::kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* source = pixels.data() + y * Screen::kWidth;
    for (int x = 0; x < Screen::kWidth; ++x)
      row[x] = colours_[source[x]];
  }
  SDL_UnlockTexture(screen_);
  scaledStale_ = true;
}

void Presenter::Compose() {
  int outWidth = 0;
  int outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const ViewRect view = Letterbox(std::max(outWidth, 1), std::max(outHeight, 1));
  const int width = Screen::kWidth * UpscaleFactor(Screen::kWidth, view.w, maxTexture_);
  const int height = Screen::kHeight * UpscaleFactor(Screen::kHeight, view.h, maxTexture_);
  if (scaled_ == nullptr || width != scaledWidth_ || height != scaledHeight_) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                width, height);
    if (scaled_ == nullptr) {
      targets_ = false;  // fall back to a plain nearest-neighbour stretch
      return;
    }
    SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    scaledWidth_ = width;
    scaledHeight_ = height;
    scaledStale_ = true;
  }
  if (!scaledStale_) return;
  SDL_SetRenderTarget(renderer_, scaled_);
  SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  scaledStale_ = false;
}

void Presenter::Present() {
  if (targets_) Compose();
  int outWidth = 0;
  int outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const ViewRect view = Letterbox(std::max(outWidth, 1), std::max(outHeight, 1));
  const SDL_Rect destination{view.x, view.y, view.w, view.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, targets_ ? scaled_ : screen_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
}

void Presenter::ToggleFullscreen() {
  const bool desktop = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                       SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, desktop ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  scaledStale_ = true;
}

int Presenter::RefreshRate() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

}  // namespace plonk

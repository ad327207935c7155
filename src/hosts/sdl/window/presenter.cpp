/*
 * Chooses at opening between drawing into the window's own pixels and drawing through an SDL
 * renderer, then carries pictures to the display. Upload and SetBar only record what is new and
 * set flags; Compose draws it and Show sends it out. These two branch on renderer_, so Open has to
 * succeed before they are called.
 */
#include "hosts/sdl/window/presenter.hpp"

#include <algorithm>

#include "hosts/realtime/view_geometry.hpp"
#include "hosts/sdl/window/opengl_probe.hpp"

namespace plonk {

Presenter::Presenter() = default;

Presenter::~Presenter() {
  // Textures go before the renderer, since destroying the renderer frees them and a later destroy
  // would touch freed memory.
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Presenter::Open(std::string& error) {
  // A renderer named in SDL_RENDER_DRIVER is used as it is; otherwise a GPU's OpenGL is used
  // and a CPU rasteriser's is not (the window's own pixels are cheaper).
  const bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  OpenGl gl = OpenGl::kHardware;
  // Has to come before the window is created: the probe may shut SDL's video down and start it
  // again, which would take an existing window with it.
  if (!named && !ProbeOpenGl(gl, error)) return false;
  const bool useRenderer = named || gl == OpenGl::kHardware;
  // The window's pixels straight to the window system, not through OpenGL.
  if (!useRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  int scale = 2;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) scale = InitialScale(desktop.w, desktop.h);
  // The picture's 320x200 at 4:3 is 320x240, so the fallback scale of 2 opens at 640x480.
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                             240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  if (!useRenderer) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // Other depths than 32 bits go through SDL's software renderer, which converts.
    if (surface != nullptr && surface->format->BytesPerPixel == 4) {
      SDL_RaiseWindow(window_);
      return true;
    }
  }
  if (!OpenRenderer(error)) return false;
  SDL_RaiseWindow(window_);
  if (vsync_) vsync_ = PresentsWaitForRefresh();
  return true;
}

bool Presenter::Upload(const Screen::Pixels& pixels) {
  if (pixels == picture_) return false;
  picture_ = pixels;
  // The window-pixels path does not read this flag; it compares drawn_ with picture_ instead.
  textureStale_ = true;
  return true;
}

void Presenter::Compose() {
  if (renderer_ != nullptr) {
    ComposeRenderer();
  } else {
    ComposeSurface();
  }
}

bool Presenter::SetBar(double fraction) {
  if (fraction == bar_) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const ProgressBar before = LetterboxBar(width, height, bar_);
  const ProgressBar after = LetterboxBar(width, height, fraction);
  // Going from -1 to 0 counts as seen even if both filled parts match. Between two visible
  // fractions only a different filled rectangle does, so tiny steps cost no present.
  const bool seen = (bar_ < 0) != (fraction < 0) || before.filled != after.filled;
  bar_ = fraction;
  // An earlier change still waiting to be drawn must survive a later call that changes nothing
  // visible.
  barStale_ = barStale_ || seen;
  return seen;
}

bool Presenter::TakeBar(int outWidth, int outHeight, SDL_Rect& track, SDL_Rect& filled) {
  barStale_ = false;
  if (bar_ < 0) return false;
  const ProgressBar bar = LetterboxBar(std::max(outWidth, 1), std::max(outHeight, 1), bar_);
  if (bar.track.w <= 0 || bar.track.h <= 0) return false;
  track = SDL_Rect{bar.track.x, bar.track.y, bar.track.w, bar.track.h};
  filled = SDL_Rect{bar.filled.x, bar.filled.y, bar.filled.w, bar.filled.h};
  return true;
}

void Presenter::Show() {
  if (renderer_ != nullptr) {
    SDL_RenderPresent(renderer_);
    return;
  }
  if (dirtyCount_ > 0) SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), dirtyCount_);
  dirtyCount_ = 0;
}

int Presenter::RefreshRate() const {
  SDL_DisplayMode mode;
  // SDL gives 0 hertz when the rate is unspecified, which must not reach callers.
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

std::string Presenter::PathName() const {
  SDL_RendererInfo info;
  if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr)
    return info.name;
  return "window pixels";
}

}  // namespace plonk

/*
 * Shows a palette picture and a progress bar in a resizable window, along one of two paths settled
 * in Open: SDL textures and a renderer, or the window's own 32-bit pixels filled by the CPU.
 * Upload keeps a changed picture, Compose draws it, and Show puts the result on the display, in
 * that order. A null renderer_ is what sends Compose and Show down the pixel path. That path
 * redraws just the areas that differ from drawn_, unless stale_ calls for the whole window; the
 * renderer path fills the window afresh at each Compose.
 */
#include "hosts/sdl/presenter.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "hosts/realtime/view_geometry.hpp"
#include "hosts/sdl/opengl_probe.hpp"
#include "hosts/sdl/window_size.hpp"
#include "media/png_writer.hpp"

namespace plonk {

Presenter::Presenter() = default;

// Textures go before their renderer and the renderer before its window: SDL_DestroyRenderer frees
// its textures itself, so destroying one afterwards would touch freed memory. The null checks also
// cover an Open that stopped halfway.
Presenter::~Presenter() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Presenter::Open(std::string& error) {
  // A renderer named in SDL_RENDER_DRIVER is used as it is; otherwise a GPU's OpenGL is used
  // and a CPU rasteriser's is not (the window's own pixels are cheaper).
  const bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  // Gives gl a value for when a named renderer skips the probe.
  OpenGl gl = OpenGl::kHardware;
  if (!named && !ProbeOpenGl(gl, error)) return false;
  const bool useRenderer = named || gl == OpenGl::kHardware;
  // The window's pixels straight to the window system, not through OpenGL.
  if (!useRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  // Stays at 2, a 640x480 window, when the desktop's size cannot be read. The height counts 240
  // rows, not the picture's 200, to give the 4:3 shape.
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
  // Comes last because the trial presents real frames, which need the textures and colours in
  // place. It can only take vsync_ back, never grant it.
  if (vsync_) vsync_ = PresentsWaitForRefresh();
  return true;
}

// Tries a renderer with vsync, then any without it, then SDL's software one. What the renderer
// reports, not what was asked for, decides vsync_ and targets_.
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
  const auto& palette = DefaultPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Packed as opaque ARGB to match the texture's format: red FF, green 55 and blue 00 give
    // FFFF5500.
    colours_[i] = 0xFF000000u | std::uint32_t{ExpandLevel(palette[i].r)} << 16 |
                  std::uint32_t{ExpandLevel(palette[i].g)} << 8 | ExpandLevel(palette[i].b);
  }
  return true;
}

bool Presenter::PresentsWaitForRefresh() {
  // Vsync is often asked for but not honoured (virtual displays, some drivers): presents that
  // come back faster than the refresh give it away.
  constexpr int kFrames = 8;
  // One present goes untimed, so that work done just for a first picture does not lengthen the
  // average and pass for waiting.
  Present();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i)
    Present();
  const auto each = (std::chrono::steady_clock::now() - start) / kFrames;
  // True when a present took at least three quarters of a refresh on average: at 60 Hz that is 3 s
  // / (60 * 4) = 12.5 ms.
  return each * RefreshRate() * 4 >= std::chrono::seconds(3);
}

// Compares the whole picture, so an identical one costs no redraw. textureStale_ serves the
// renderer path; the pixel path finds its changes by comparing with drawn_.
bool Presenter::Upload(const Screen::Pixels& pixels) {
  if (pixels == picture_) return false;
  picture_ = pixels;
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

void Presenter::ComposeSurface() {
  // Fetched again each time: a resize or a fullscreen switch gives the window a new one, of
  // the size the window really has.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  // Leaving here keeps stale_ and drawn_ as they were, so the next Compose still knows what is
  // left to draw.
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
  // A new surface or view size means drawn_ no longer tells what the surface holds, so everything
  // is redrawn. The colours are mapped again because the new surface may order its channels
  // differently. This test must come before the Resize below, which would hide a change of size.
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
  // The pitch is in bytes, so the row is found on a byte pointer first; view.x then counts whole
  // pixels.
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
      // Areas are relative to the view and end before x1 and y1, while SDL wants window positions
      // and sizes: with the view at x 40, an area from 10 to 20 becomes x 50, width 10.
      dirty_[static_cast<std::size_t>(dirtyCount_++)] =
          SDL_Rect{view.x + area.x0, view.y + area.y0, area.x1 - area.x0, area.y1 - area.y0};
    }
  }
  drawn_ = picture_;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (barStale_) DrawBarSurface(surface);
}

void Presenter::UploadTexture() {
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &target, &pitch) != 0) return;
  auto* rows = static_cast<std::uint8_t*>(target);
  for (int y = 0; y < Screen::kHeight; ++y) {
    // Rows are found through the pitch SDL returns, which may be wider than the picture's own 4
    // bytes a pixel.
    auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* source = picture_.data() + y * Screen::kWidth;
    for (int x = 0; x < Screen::kWidth; ++x)
      row[x] = colours_[source[x]];
  }
  SDL_UnlockTexture(screen_);
}

void Presenter::ComposeRenderer() {
  // stale_ counts too, because the renderer may have lost the textures' contents while the picture
  // stayed the same.
  const bool redraw = textureStale_ || stale_;
  if (redraw) UploadTexture();
  textureStale_ = false;
  // The output size as it is now, after any resize or fullscreen switch.
  int outWidth = 0;
  int outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const ViewRect view = Letterbox(std::max(outWidth, 1), std::max(outHeight, 1));
  if (targets_) {
    // Width and height get factors of their own, since a 4:3 view stretches the picture unevenly:
    // 640x480 is 2 times 320 but 2.4 times 200.
    const int width = Screen::kWidth * UpscaleFactor(Screen::kWidth, view.w, maxTexture_);
    const int height = Screen::kHeight * UpscaleFactor(Screen::kHeight, view.h, maxTexture_);
    // A new target texture has undefined contents, so it must be filled even if the picture has
    // not changed.
    bool fresh = false;
    if (scaled_ == nullptr || width != scaledWidth_ || height != scaledHeight_) {
      if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
      if (scaled_ == nullptr) {
        targets_ = false;  // fall back to a plain nearest-neighbour stretch
      } else {
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        scaledWidth_ = width;
        scaledHeight_ = height;
        fresh = true;
      }
    }
    if (targets_ && (redraw || fresh)) {
      SDL_SetRenderTarget(renderer_, scaled_);
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      // Back to the window; otherwise the clear and the final copy would land in the texture.
      SDL_SetRenderTarget(renderer_, nullptr);
    }
  }
  stale_ = false;
  const SDL_Rect destination{view.x, view.y, view.w, view.h};
  // Cleared each time, as SDL leaves the back buffer undefined after a present.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, targets_ ? scaled_ : screen_, nullptr, &destination);
  DrawBarRenderer(outWidth, outHeight);
}

// Returns whether the bar will look different, so steps too small to change the filled rectangle
// cause no redraw. A negative fraction means no bar, and going from -1 to 0 counts as a change
// even with nothing filled yet.
bool Presenter::SetBar(double fraction) {
  if (fraction == bar_) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const ProgressBar before = LetterboxBar(width, height, bar_);
  const ProgressBar after = LetterboxBar(width, height, fraction);
  const bool seen = (bar_ < 0) != (fraction < 0) || before.filled != after.filled;
  bar_ = fraction;
  // An earlier change not yet drawn stays noted.
  barStale_ = barStale_ || seen;
  return seen;
}

void Presenter::DrawBarSurface(SDL_Surface* surface) {
  barStale_ = false;
  if (bar_ < 0) return;
  const ProgressBar bar = LetterboxBar(std::max(outWidth_, 1), std::max(outHeight_, 1), bar_);
  if (bar.track.w <= 0 || bar.track.h <= 0) return;
  const SDL_Rect track{bar.track.x, bar.track.y, bar.track.w, bar.track.h};
  const SDL_Rect filled{bar.filled.x, bar.filled.y, bar.filled.w, bar.filled.h};
  // The full track is painted first, which wipes the old filled part before the new one goes on
  // top.
  SDL_FillRect(surface, &track, SDL_MapRGB(surface->format, 48, 48, 48));
  if (filled.w > 0 && filled.h > 0)
    SDL_FillRect(surface, &filled, SDL_MapRGB(surface->format, 170, 170, 170));
  if (dirtyCount_ < static_cast<int>(dirty_.size()))
    dirty_[static_cast<std::size_t>(dirtyCount_++)] = track;
}

// Runs at each ComposeRenderer whatever barStale_ says, since the clear has just removed the bar.
// Sizes are in output pixels, which can outnumber window units on a high-DPI display.
void Presenter::DrawBarRenderer(int outWidth, int outHeight) {
  barStale_ = false;
  if (bar_ < 0) return;
  const ProgressBar bar = LetterboxBar(std::max(outWidth, 1), std::max(outHeight, 1), bar_);
  if (bar.track.w <= 0 || bar.track.h <= 0) return;
  const SDL_Rect track{bar.track.x, bar.track.y, bar.track.w, bar.track.h};
  const SDL_Rect filled{bar.filled.x, bar.filled.y, bar.filled.w, bar.filled.h};
  SDL_SetRenderDrawColor(renderer_, 48, 48, 48, 255);
  SDL_RenderFillRect(renderer_, &track);
  SDL_SetRenderDrawColor(renderer_, 170, 170, 170, 255);
  if (filled.w > 0 && filled.h > 0) SDL_RenderFillRect(renderer_, &filled);
}

void Presenter::Show() {
  if (renderer_ != nullptr) {
    SDL_RenderPresent(renderer_);
    return;
  }
  if (dirtyCount_ > 0) SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), dirtyCount_);
  // A second Show without a Compose between them then sends nothing.
  dirtyCount_ = 0;
}

// Goes fullscreen through SDL, or, where that has no effect, by making the window borderless and
// as large as the display. byHand_ remembers which, so that the way back undoes the right one.
void Presenter::ToggleFullscreen() {
  stale_ = true;
  if (fullscreen_) {
    if (byHand_) {
      SDL_SetWindowBordered(window_, SDL_TRUE);
    } else {
      SDL_SetWindowFullscreen(window_, 0);
    }
    // Also puts SDL's idea of the size right where no window manager restores it.
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    fullscreen_ = byHand_ = false;
    return;
  }
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  int before[2] = {0, 0};
  const bool known = RealWindowSize(window_, before[0], before[1]);
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  fullscreen_ = true;
  SDL_Rect desktop;
  // With the old size unknown or already the display's, a working switch would show no change of
  // size, and the wait below would take it for a failed one.
  if (!known ||
      SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &desktop) != 0 ||
      (before[0] == desktop.w && before[1] == desktop.h))
    return;
  // A window manager resizes the window within a moment; without one nothing happens.
  constexpr int kWaitMs = 250;
  // Blocks the caller for up to 25 looks, 10 ms apart.
  for (int waited = 0; waited < kWaitMs; waited += 10) {
    int now[2] = {0, 0};
    if (RealWindowSize(window_, now[0], now[1]) && (now[0] != before[0] || now[1] != before[1]))
      return;
    SDL_Delay(10);
  }
  // Withdrawn first because SDL sizes a fullscreen window by its display mode, not by
  // SDL_SetWindowSize.
  SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, desktop.x, desktop.y);
  SDL_SetWindowSize(window_, desktop.w, desktop.h);
  byHand_ = true;
}

int Presenter::RefreshRate() const {
  SDL_DisplayMode mode;
  // SDL gives 0 for an unknown rate, so the result is always above zero.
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

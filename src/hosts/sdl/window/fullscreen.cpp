// Fullscreen and back, where a window manager carries it out and where none does.
#include "hosts/sdl/window/presenter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "hosts/realtime/view_geometry.hpp"
#include "hosts/sdl/window/window_size.hpp"

namespace plonk {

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
  if (!known ||
      SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &desktop) != 0 ||
      (before[0] == desktop.w && before[1] == desktop.h))
    return;
  // A window manager resizes the window within a moment; without one nothing happens.
  constexpr int kWaitMs = 250;
  for (int waited = 0; waited < kWaitMs; waited += 10) {
    int now[2] = {0, 0};
    if (RealWindowSize(window_, now[0], now[1]) && (now[0] != before[0] || now[1] != before[1]))
      return;
    SDL_Delay(10);
  }
  SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, desktop.x, desktop.y);
  SDL_SetWindowSize(window_, desktop.w, desktop.h);
  byHand_ = true;
}

}  // namespace plonk

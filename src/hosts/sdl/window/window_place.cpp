#include "hosts/sdl/window/window_place.hpp"

#include <algorithm>
#include <vector>

namespace plonk {

namespace {

// How much of the window must show on a display: its title bar's width, about.
constexpr int kMinShown = 64;

}  // namespace

bool PlaceOnScreen(const WindowPlace& place, std::span<const SDL_Rect> displays) {
  for (const SDL_Rect& display : displays) {
    const int left = std::max(place.x, display.x);
    const int right = std::min(place.x + place.width, display.x + display.w);
    const int top = std::max(place.y, display.y);
    const int bottom = std::min(place.y + place.height, display.y + display.h);
    if (right - left >= std::min(kMinShown, place.width) &&
        bottom - top >= std::min(kMinShown, place.height))
      return true;
  }
  return false;
}

void RestoreWindowPlace(SDL_Window* window, const Settings& settings) {
  if (settings.scale == 0 && settings.width > 0 && settings.height > 0)
    SDL_SetWindowSize(window, settings.width, settings.height);
  if (!settings.x || !settings.y) return;
  WindowPlace place;
  SDL_GetWindowSize(window, &place.width, &place.height);
  place.x = *settings.x;
  place.y = *settings.y;
  std::vector<SDL_Rect> displays;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0) displays.push_back(bounds);
  }
  if (PlaceOnScreen(place, displays)) SDL_SetWindowPosition(window, place.x, place.y);
}

std::optional<WindowPlace> WindowPlaceNow(SDL_Window* window, bool fullscreen) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  if (fullscreen ||
      (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0)
    return std::nullopt;
  WindowPlace place;
  SDL_GetWindowSize(window, &place.width, &place.height);
  SDL_GetWindowPosition(window, &place.x, &place.y);
  return place;
}

}  // namespace plonk

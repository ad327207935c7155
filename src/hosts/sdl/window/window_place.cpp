#include "hosts/sdl/window/window_place.hpp"

#include <algorithm>
#include <vector>

#include "hosts/realtime/view_geometry.hpp"

namespace plonk {

namespace {

// Where the paddle moves in the 320x200 picture: the rows the player must see to play.
constexpr int kPaddleTop = 180;
constexpr int kPaddleBottom = 192;
constexpr int kPictureRows = 200;

int Overlap(int aBegin, int aEnd, int bBegin, int bEnd) {
  return std::max(0, std::min(aEnd, bEnd) - std::max(aBegin, bBegin));
}

FrameBorders BordersOf(SDL_Window* window) {
  FrameBorders b;
  if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) return {};
  return b;
}

}  // namespace

WindowPlace PlacedOnScreen(const WindowPlace& place, const FrameBorders& borders,
                           std::span<const SDL_Rect> displays) {
  if (displays.empty()) return place;
  const int frameWidth = borders.left + place.width + borders.right;
  const int frameHeight = borders.top + place.height + borders.bottom;
  // The paddle's rows in the window, across the picture's width.
  const ViewRect view = Letterbox(place.width, place.height);
  const int rowsLeft = place.x + borders.left + view.x;
  const int rowsTop = place.y + borders.top + view.y + view.h * kPaddleTop / kPictureRows;
  const int rowsBottom = place.y + borders.top + view.y + view.h * kPaddleBottom / kPictureRows;
  const long long frameArea = static_cast<long long>(frameWidth) * frameHeight;
  const SDL_Rect* best = &displays.front();
  long long bestArea = -1;
  for (const SDL_Rect& d : displays) {
    const long long shown =
        static_cast<long long>(Overlap(place.x, place.x + frameWidth, d.x, d.x + d.w)) *
        Overlap(place.y, place.y + frameHeight, d.y, d.y + d.h);
    const bool rowsShown = rowsLeft >= d.x && rowsLeft + view.w <= d.x + d.w && rowsTop >= d.y &&
                           rowsBottom <= d.y + d.h;
    if (rowsShown && 2 * shown >= frameArea) return place;
    if (shown > bestArea) {
      best = &d;
      bestArea = shown;
    }
  }
  // Onto that display, as little as will do; the top-left corner first when it is too small.
  WindowPlace moved = place;
  moved.x = std::max(best->x, std::min(place.x, best->x + best->w - frameWidth));
  moved.y = std::max(best->y, std::min(place.y, best->y + best->h - frameHeight));
  return moved;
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
    if (SDL_GetDisplayUsableBounds(i, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
      displays.push_back(bounds);
    } else if (SDL_GetDisplayBounds(i, &bounds) == 0) {
      displays.push_back(bounds);
    }
  }
  // SDL places the window's own area, less the borders it knows of by now; a window manager
  // puts a new window's frame where that asks. Either way the frame lands on the saved corner.
  const FrameBorders borders = BordersOf(window);
  const WindowPlace placed = PlacedOnScreen(place, borders, displays);
  SDL_SetWindowPosition(window, placed.x + borders.left, placed.y + borders.top);
}

std::optional<WindowPlace> WindowPlaceNow(SDL_Window* window, bool fullscreen) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  if (fullscreen ||
      (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0)
    return std::nullopt;
  WindowPlace place;
  SDL_GetWindowSize(window, &place.width, &place.height);
  SDL_GetWindowPosition(window, &place.x, &place.y);
  const FrameBorders borders = BordersOf(window);
  place.x -= borders.left;
  place.y -= borders.top;
  return place;
}

}  // namespace plonk

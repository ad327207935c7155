#pragma once

// The window put back where the player last left it, and where it is as the game closes. The
// place kept is the frame's top-left corner (the window manager's title bar and borders
// included), both ways: a window manager puts a new window's frame where it was asked to be, so
// the window comes back exactly where it was, with no creep by the title bar's height.
#include <SDL.h>

#include <optional>
#include <span>

#include "settings/config_settings.hpp"

namespace plonk {

// The window manager's frame around the window's own area (all 0 with none).
struct FrameBorders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// The place to open at: the saved one when the paddle's rows of the picture lie wholly on a
// display and at least half the window does too; else the saved place moved onto the display
// that holds most of it (the first when none does), as far as needed. The same place when
// there are no displays to go by.
WindowPlace PlacedOnScreen(const WindowPlace& place, const FrameBorders& borders,
                           std::span<const SDL_Rect> displays);

// The remembered size when no scale was asked for, and the remembered place, moved onto a
// screen when it would be off; the window stays as it was otherwise.
void RestoreWindowPlace(SDL_Window* window, const Settings& settings);

// The window's size and its frame's place, or nothing when it is fullscreen, maximised or
// minimised (sizes not to come back to).
std::optional<WindowPlace> WindowPlaceNow(SDL_Window* window, bool fullscreen);

}  // namespace plonk

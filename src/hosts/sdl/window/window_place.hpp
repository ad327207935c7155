#pragma once

// The window put back where the player last left it, and where it is as the game closes.
#include <SDL.h>

#include <optional>
#include <span>

#include "hosts/sdl/settings/config_settings.hpp"

namespace plonk {

// Whether enough of the window lies on one of the displays to be grabbed and moved (a display
// unplugged since leaves a place that is on none).
bool PlaceOnScreen(const WindowPlace& place, std::span<const SDL_Rect> displays);

// The remembered size when no scale was asked for, and the remembered place when it is on a
// screen; the window stays as it was otherwise.
void RestoreWindowPlace(SDL_Window* window, const Settings& settings);

// The window's size and place, or nothing when it is fullscreen, maximised or minimised (sizes
// not to come back to).
std::optional<WindowPlace> WindowPlaceNow(SDL_Window* window, bool fullscreen);

}  // namespace plonk

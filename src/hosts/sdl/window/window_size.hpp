#pragma once

#include <SDL.h>

namespace plonk {

// The size the window system gives the window, in pixels, asked of it directly. SDL's own
// idea of the size can be wrong: without a window manager a fullscreen request changes
// nothing on the display, yet SDL takes the window to be desktop-sized from then on. False
// where the window system cannot be asked (then SDL's size is all there is).
bool RealWindowSize(SDL_Window* window, int& width, int& height);

}  // namespace plonk

#pragma once

#include <SDL.h>

#include <string>

namespace plonk {

// Called on the thread that found the window's display gone; must not return (Xlib ends the
// process when it does).
using DisplayLostHandler = void (*)(void* data, const char* displayName);

// From now on, an X display that goes away under the window calls lost instead of Xlib's own
// handler, which prints its line and exits. Does nothing on other window systems (Wayland's
// loss comes as a quit: see DisplayFailed). Pairs with UnwatchDisplay.
void WatchDisplay(SDL_Window* window, DisplayLostHandler lost, void* data);
// Back to Xlib's own handler (before the session it calls goes).
void UnwatchDisplay();

// Whether the window's display connection has failed (a Wayland compositor gone: SDL tells
// that as a quit).
bool DisplayFailed(SDL_Window* window);

// The display the window is on, as its name is written: ":N" for X (the host before it when
// there is one), the socket's name for Wayland.
std::string DisplayName(SDL_Window* window);

// ":N" from an X display name "host:N.S" (the screen left out).
std::string XDisplayNumber(const std::string& name);

}  // namespace plonk

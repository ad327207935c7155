#include "hosts/sdl/session/display_watch.hpp"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#ifdef __unix__
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace plonk {

namespace {

#ifdef __unix__

// Xlib's and libwayland's entry points, found in the copies SDL has loaded, so that the game
// links neither: a handler of the type Xlib takes (the Display is opaque here).
using XIoHandler = int (*)(void* display);
using XSetIoHandler = XIoHandler (*)(XIoHandler);
using WlGetError = int (*)(void* display);

std::atomic<DisplayLostHandler> lostHandler{nullptr};
std::atomic<void*> lostData{nullptr};
std::atomic<pid_t> watchingProcess{0};
XSetIoHandler setHandler = nullptr;
XIoHandler previousHandler = nullptr;  // Xlib's, put back by UnwatchDisplay
char lostName[256] = "";               // written before the handler is set, read only by it

void* Loaded(const char* library, const char* symbol) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* found = dlsym(handle, symbol);
  dlclose(handle);  // NOLOAD took a reference of its own; SDL's stays
  return found;
}

int OnXIoError(void*) {
  // A child that inherited the handler (the OpenGL probe) is not the session.
  if (getpid() != watchingProcess.load()) _exit(1);
  const DisplayLostHandler lost = lostHandler.load();
  if (lost != nullptr) lost(lostData.load(), lostName);
  _exit(1);
}

#endif

bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

}  // namespace

std::string XDisplayNumber(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return name;
  const std::size_t dot = name.find('.', colon);
  return name.substr(0, dot);
}

std::string DisplayName(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (WindowInfo(window, info) && info.subsystem == SDL_SYSWM_WAYLAND) {
    const char* socket = SDL_getenv("WAYLAND_DISPLAY");
    return socket != nullptr && *socket != 0 ? socket : "wayland-0";
  }
  const char* display = SDL_getenv("DISPLAY");
  return XDisplayNumber(display != nullptr ? display : "");
}

#ifdef __unix__

void WatchDisplay(SDL_Window* window, DisplayLostHandler lost, void* data) {
  SDL_SysWMinfo info;
  if (!WindowInfo(window, info) || info.subsystem != SDL_SYSWM_X11) return;
  const auto set = reinterpret_cast<XSetIoHandler>(Loaded("libX11.so.6", "XSetIOErrorHandler"));
  if (set == nullptr) return;
  std::snprintf(lostName, sizeof lostName, "%s", DisplayName(window).c_str());
  lostData.store(data);
  lostHandler.store(lost);
  watchingProcess.store(getpid());
  setHandler = set;
  previousHandler = set(&OnXIoError);
}

void UnwatchDisplay() {
  lostHandler.store(nullptr);
  if (setHandler != nullptr) setHandler(previousHandler);
  setHandler = nullptr;
}

bool DisplayFailed(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  if (!WindowInfo(window, info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  const auto error =
      reinterpret_cast<WlGetError>(Loaded("libwayland-client.so.0", "wl_display_get_error"));
  return error != nullptr && info.info.wl.display != nullptr && error(info.info.wl.display) != 0;
#else
  (void)window;
  return false;
#endif
}

#else

// Elsewhere a display does not go away under a running program.
void WatchDisplay(SDL_Window*, DisplayLostHandler, void*) {}
void UnwatchDisplay() {}
bool DisplayFailed(SDL_Window*) {
  return false;
}

#endif

}  // namespace plonk

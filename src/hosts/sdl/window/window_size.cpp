/*
 * Asks the X server how large a window really is, which can differ from the size SDL holds. On
 * false, width and height are left untouched, so the caller can keep its own values.
 */
#include "hosts/sdl/window/window_size.hpp"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace plonk {

bool RealWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version to know the structure's layout, so it must be filled in before the
  // call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  // SDL loads the X library itself; it is looked up there rather than linked a second time.
  using GetGeometry = Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*,
                                 unsigned*, unsigned*);
  // Looked up once, after the X11 check, when SDL already has the library loaded. The handle stays
  // open, which keeps the function pointer valid.
  static const auto getGeometry = []() -> GetGeometry {
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return library != nullptr ? reinterpret_cast<GetGeometry>(dlsym(library, "XGetGeometry"))
                              : nullptr;
  }();
  if (getGeometry == nullptr) return false;
  ::Window root = 0;
  int x = 0;
  int y = 0;
  unsigned w = 0;
  unsigned h = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                  &depth) == 0)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace plonk

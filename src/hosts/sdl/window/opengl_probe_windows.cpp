#include <SDL.h>

#include <cstring>
#include <initializer_list>

#include "hosts/sdl/window/opengl_probe.hpp"
#include "os/os.hpp"

namespace plonk {

namespace {

// Scaling a whole window through a CPU rasteriser costs most of a core; SDL's software
// renderer costs a few percent.
bool NameHas(const char* name, std::initializer_list<const char*> parts) {
  if (name == nullptr) return false;
  for (const char* part : parts) {
    if (std::strstr(name, part) != nullptr) return true;
  }
  return false;
}
// Mesa's CPU rasterisers, which Wine's OpenGL (and so its Direct3D) draws with on a display
// without a GPU.
bool IsMesaSoftware(const char* name) {
  return NameHas(name, {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"});
}
// Microsoft's Basic Render Driver (WARP, what a machine or virtual machine without a display
// driver has), its OpenGL 1.1 ("GDI Generic"), SwiftShader.
bool IsSoftwareName(const char* name) {
  return IsMesaSoftware(name) ||
         NameHas(name, {"Basic Render", "GDI Generic", "SwiftShader", "WARP"});
}

// What Direct3D 9, SDL's first choice of renderer on Windows, draws with.
OpenGl AskDirect3D() {
  const std::optional<DisplayAdapter> adapter = Direct3DAdapter();
  if (!adapter) return OpenGl::kNone;
  constexpr unsigned kMicrosoft = 0x1414;  // the vendor of WARP, the Basic Render Driver
  const bool soft = adapter->vendor == kMicrosoft || IsSoftwareName(adapter->description.c_str());
  return soft ? OpenGl::kSoftware : OpenGl::kHardware;
}

// What OpenGL draws with (SDL video initialised); mesa says whether it is one of Mesa's CPU
// rasterisers.
OpenGl AskOpenGl(bool& mesa) {
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return OpenGl::kNone;
  OpenGl kind = OpenGl::kNone;
  if (SDL_GLContext context = SDL_GL_CreateContext(window); context != nullptr) {
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char*(SDLCALL*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name =
        getString != nullptr ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    mesa = IsMesaSoftware(name);
    if (name != nullptr) kind = IsSoftwareName(name) ? OpenGl::kSoftware : OpenGl::kHardware;
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return kind;
}

}  // namespace

// Asked in this process: Windows' drivers keep no rasteriser's threads in it once the device
// is released, and under Wine the renderer would load the same library anyway. Wine's Direct3D
// names a made-up GPU whatever it draws with, so OpenGL's answer is asked too: Mesa's CPU
// rasteriser behind it means Direct3D draws on the CPU as well.
bool ProbeOpenGl(OpenGl& kind, std::string&) {
  const OpenGl direct3d = AskDirect3D();
  bool mesa = false;
  const OpenGl gl = AskOpenGl(mesa);
  if (direct3d == OpenGl::kSoftware || mesa) {
    kind = OpenGl::kSoftware;
  } else {
    kind = direct3d != OpenGl::kNone ? direct3d : gl;
  }
  return true;
}

}  // namespace plonk

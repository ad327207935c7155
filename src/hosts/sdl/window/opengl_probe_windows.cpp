#include "hosts/sdl/window/opengl_probe.hpp"

namespace plonk {

// Windows' display drivers draw on the GPU (even its basic display driver is no per-core
// rasteriser loaded into the process), so the renderer path is taken without asking, and no
// child process is needed.
bool ProbeOpenGl(OpenGl& kind, std::string&) {
  kind = OpenGl::kHardware;
  return true;
}

}  // namespace plonk

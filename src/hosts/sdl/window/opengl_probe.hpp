#pragma once

#include <string>

namespace plonk {

// What OpenGL on this display draws with.
enum class OpenGl : char { kNone = 'n', kSoftware = 's', kHardware = 'h' };

// What OpenGL would draw with here (SDL's video started). A CPU rasteriser, once loaded, keeps
// a thread per core and tens of megabytes in the process until the display connection closes,
// so the question is asked in a child process with a display connection of its own, while
// this process has none open; when other threads forbid that, it is asked here and the display
// connection is opened afresh after it. False with SDL's reason when video cannot be started
// again.
bool ProbeOpenGl(OpenGl& kind, std::string& error);

}  // namespace plonk

#include "hosts/sdl/window/opengl_probe.hpp"

#include <SDL.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plonk {

namespace {

// Mesa's CPU rasterisers (llvmpipe, softpipe, swrast): a virtual display, a machine without a
// GPU driver. Scaling a whole window through them costs most of a core.
bool IsSoftwareRenderer(const char* name) {
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

// Asks the display for an OpenGL context and its renderer's name (SDL video initialised).
OpenGl AskOpenGl() {
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return OpenGl::kNone;
  OpenGl kind = OpenGl::kNone;
  if (SDL_GLContext context = SDL_GL_CreateContext(window); context != nullptr) {
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name =
        getString != nullptr ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (name != nullptr) kind = IsSoftwareRenderer(name) ? OpenGl::kSoftware : OpenGl::kHardware;
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return kind;
}

bool SingleThreaded() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count == 1;
}

// Opens the display again. A display server that has just seen connections come and go may
// refuse the next one for a moment (EAGAIN while it catches up with its queue), so a refusal
// is tried again for up to half a second.
bool StartVideoAgain(const std::string& driver) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  constexpr int kTries = 20;
  for (int i = 0; i < kTries; ++i) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    SDL_Delay(25);
  }
  return false;
}

}  // namespace

bool ProbeOpenGl(OpenGl& kind, std::string& error) {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current != nullptr ? current : "";
  if (!SingleThreaded()) {
    kind = AskOpenGl();
    if (kind == OpenGl::kHardware) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!StartVideoAgain(driver)) {
      error = std::string("display lost after the OpenGL check: ") + SDL_GetError();
      return false;
    }
    return true;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  kind = OpenGl::kNone;
  int channel[2];
  if (pipe(channel) == 0) {
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const OpenGl answer = StartVideoAgain(driver) ? AskOpenGl() : OpenGl::kNone;
      const char byte = static_cast<char>(answer);
      [[maybe_unused]] const ssize_t written = write(channel[1], &byte, 1);
      _exit(0);  // no atexit handlers: the display connection is the child's own
    }
    close(channel[1]);
    if (child > 0) {
      pollfd wait{channel[0], POLLIN, 0};
      char byte = 0;
      constexpr int kTimeoutMs = 10000;
      if (poll(&wait, 1, kTimeoutMs) == 1 && read(channel[0], &byte, 1) == 1 &&
          (byte == 's' || byte == 'h')) {
        kind = static_cast<OpenGl>(byte);
      }
      kill(child, SIGKILL);  // gone already unless it hung
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    close(channel[0]);
  }
  if (!StartVideoAgain(driver)) {
    error = std::string("display lost after the OpenGL check: ") + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace plonk

#include "hosts/sdl/session/sdl_program.hpp"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "hosts/sdl/session/end_signals.hpp"
#include "hosts/sdl/session/session.hpp"
#include "hosts/sdl/session/watch_window.hpp"
#include "hosts/sdl/window/screenshot.hpp"
#include "os/os.hpp"

namespace plonk {

namespace {

// Whether a variable is set to something.
bool IsSet(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != 0;
}

// The displays the drivers were pointed at, for the message when none opens.
std::string DisplaysTried() {
  const auto show = [](const char* name) {
    const char* value = SDL_getenv(name);
    std::string text = name;
    if (value != nullptr && *value != 0) {
      text += '=';
      text += value;
    } else {
      text += " (not set)";
    }
    return text;
  };
  return show("DISPLAY") + " or " + show("WAYLAND_DISPLAY");
}

// Starts SDL's video on a real display. SDL would otherwise settle for its invisible
// drivers, and the game would run where nobody sees it; they are used only when asked for by
// name (SDL_VIDEODRIVER). Returns false with the first display's reason.
bool StartVideo(std::string& error) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    return false;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    // With neither a Wayland display nor a runtime folder to find one in there is nothing to
    // connect to, and libwayland would print its own complaint on standard error first.
    if (name == "wayland" && !IsSet("WAYLAND_DISPLAY") && !IsSet("XDG_RUNTIME_DIR")) continue;
    // Over the environment: an empty SDL_VIDEODRIVER would otherwise stand in for this hint
    // and let SDL pick its invisible drivers after all.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (error.empty()) error = SDL_GetError();
  }
  if (error.empty()) error = "no display driver";
  return false;
}

// SDL's own log lines, held back while the display is looked for, so that the player's first
// line is ours when there is none.
void QuietLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

int RunSdlProgram(const ProgramOptions& options, const WindowIcon& icon,
                  const std::function<void(Platform&)>& game) {
  // A file to watch is read whole first: a bad one stops plonk before any window opens.
  std::string error;
  std::optional<WatchScript> watched;
  if (!options.play.empty()) {
    watched.emplace();
    if (!LoadWatchFile(options.play, *watched, error)) {
      Complain(error);
      return 2;
    }
    std::error_code ignored;
    if (!options.record.empty() &&
        std::filesystem::equivalent(PathOfUtf8(options.play), PathOfUtf8(options.record),
                                    ignored)) {
      Complain("--record " + options.record +
               " is the recording being played: it is never written to");
      return 2;
    }
    if (watched->endsEarly) Complain(options.play + ": recording ends early");
  }
  // A recording that cannot be written stops the game before any window opens.
  std::optional<Session> session;
  session.emplace(options);
  if (!session->OpenRecording(error)) {
    Complain(error);
    return 2;
  }
  // So is a screenshots' folder that cannot be made.
  if (!options.shots.empty() && !PrepareShotsFolder(PathOfUtf8(options.shots), error)) {
    Complain(error);
    return 2;
  }
  CatchEndSignals();

  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Plonkatronicwhizzle");
  // Windows: the window in the screen's own pixels on every monitor, as the manifest declares
  // too, so that a scale is a whole multiple and the system never stretches the picture.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // The window class the desktop entry and the icon are found by (X11's WM_CLASS, Wayland's
  // app id); the player's own setting wins.
  if (!options.applicationId.empty()) {
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.applicationId.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.applicationId.c_str(), 0);
  }
  SDL_LogOutputFunction previousLog = nullptr;
  void* previousLogData = nullptr;
  SDL_LogGetOutputFunction(&previousLog, &previousLogData);
  SDL_LogSetOutputFunction(&QuietLog, nullptr);
  const bool started = SDL_Init(0) == 0 && StartVideo(error);
  SDL_LogSetOutputFunction(previousLog, previousLogData);
  if (!started) {
    Complain("cannot open a window: no display at " + DisplaysTried() + ": " +
             (error.empty() ? std::string(SDL_GetError()) : error));
    session.reset();
    SDL_Quit();
    return 1;
  }
  int code = 1;
  if (!session->OpenWindow(icon, error)) {
    Complain(error);
  } else {
    code = session->Run(std::move(watched), game);
  }
  if (session->WindowOpen()) session->KeepSettings();
  session.reset();  // its window goes before SDL does
  SDL_Quit();
  return code;
}

}  // namespace plonk

#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>

#include "hosts/sdl/session/options.hpp"
#include "hosts/watch/watch.hpp"

namespace plonk {

class Platform;
class Presenter;
class Recorder;

// Reads a file to watch: false with the message, which names the file and, for a bad script,
// its line ("game.txt: script line 7: unknown event \"jump\"").
bool LoadWatchFile(const std::string& path, WatchScript& watched, std::string& error);

// The script of a file dropped on the window (SDL's event, whose name it frees), or none when
// it cannot be played (the reason is on standard error).
std::optional<WatchScript> DroppedScript(const SDL_DropEvent& drop);

// Plays a script in the open window, paced in real time, with the watching keys (see plonk
// --help), the position in the title and a progress bar in the letterbox; T hands the game to
// the player, recorded from its start by recorder when there is one. A file dropped on the
// window plays in its place. Returns 0 when the window was closed or Escape pressed, 1 after a
// fatal error.
int RunWatchWindow(const ProgramOptions& options, Presenter& presenter, Recorder* recorder,
                   WatchScript watched, const std::function<void(Platform&)>& game);

}  // namespace plonk

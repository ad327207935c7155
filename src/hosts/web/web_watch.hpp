#pragma once

#include <functional>

namespace plonk {

class Platform;

// Runs the page: when the page was opened with a recording (a link's, or a file the player
// opened) it plays it with the watching controls, and hands over to a live game on a take-over;
// otherwise, or when the recording has an error (the page is told), or once the player stops
// watching, the game is played as usual (RunWebProgram). The page's script (web/watch.js) gives
// the recording, the controls and the seek bar, and shows the position line, through the
// functions web_watch.cpp exports.
void RunWebPage(const std::function<void(Platform&)>& game);

}  // namespace plonk

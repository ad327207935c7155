#pragma once

#include <functional>

#include "platform/screen.hpp"

namespace plonk {

class Keyboard;
class Platform;
class ToneSchedule;
class WebClock;
class WebHost;

// Runs a game in the page: the game on the page's thread, suspended at each wait; the page's
// script (web/page.js) draws the canvas at each animation frame, feeds the keys and pulls the
// sound through the functions this file exports. Returns only if the game returns.
void RunWebProgram(const std::function<void(Platform&)>& game);

// The page's live game: its host and what the host drives. A watched recording plays its sound
// through them and hands over to them when the player takes over.
struct WebLive {
  Keyboard& keyboard;
  WebClock& clock;
  ToneSchedule& tones;
  WebHost& host;
};
WebLive TheLiveGame();

// Brings the page's two pictures (see WebView) up to image, the live game's or a watched
// one's; returns how many rectangles changed, which the page then puts on its canvases.
int ShowOnPage(const Screen::Pixels& image);

}  // namespace plonk

#pragma once

#include <functional>

#include "hosts/web/dom_keys.hpp"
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

// A key event the page passed: its code and key in plonk_web_key_text's buffer, flags 1 Alt,
// 2 Ctrl, 4 Shift, 8 CapsLock, 16 repeat, 32 Meta (Cmd); and what keys makes of it for kind 1
// (down), 0 (up) or 2 (the page lost the keyboard).
struct PageKey {
  DomKeyEvent event;
  DomKeyResult result;
};
PageKey TakePageKey(DomKeyMapper& keys, int kind, int flags);

// The stage in play, for the page's live region and title (told to the page when it changes).
void TellStage(int stage);

// Brings the page's two pictures (see WebView) up to image, the live game's or a watched
// one's; returns how many rectangles changed, which the page then puts on its canvases.
int ShowOnPage(const Screen::Pixels& image);

}  // namespace plonk

#include "hosts/web/web_program.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/web/dom_keys.hpp"
#include "hosts/web/web_audio.hpp"
#include "hosts/web/web_clock.hpp"
#include "hosts/web/web_host.hpp"
#include "hosts/web/web_view.hpp"
#include "platform/keyboard.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"

namespace plonk {

namespace {

// The page's live region and title (web/page.js).
EM_JS(void, plonk_page_stage, (int stage), {
  if (Module.plonkStage) Module.plonkStage(stage);
});

// Everything the page's callbacks reach while the game sleeps.
struct Page {
  Keyboard keyboard;
  WebClock clock;
  ToneSchedule tones;
  WebHost host{keyboard, clock, tones};
  WebAudio audio{clock, tones};
  DomKeyMapper keys;
  std::array<char, 64> keyText{};  // the event's code and key, each ended by a zero
  WebView view;
  std::array<std::int32_t, 8 * kMaxAreas> areas{};  // the latest frame's, for the page
  std::string recording;                            // the latest one the page asked for
  int stage = 0;                                    // the stage in play, as last told
};

Page& ThePage() {
  static Page page;
  return page;
}

// The text at *at, up to its zero, and *at moved past it.
std::string_view NextText(const char*& at, const char* end) {
  const char* zero = std::find(at, end, '\0');
  const std::string_view text(at, static_cast<std::size_t>(zero - at));
  at = zero == end ? end : zero + 1;
  return text;
}

}  // namespace

WebLive TheLiveGame() {
  Page& page = ThePage();
  return {page.keyboard, page.clock, page.tones, page.host};
}

int ShowOnPage(const Screen::Pixels& image) {
  Page& page = ThePage();
  if (!page.view.Update(image)) return 0;
  std::size_t i = 0;
  for (const WebView::Area& area : page.view.Areas()) {
    for (const PixelArea& r : {area.game, area.shown}) {
      page.areas[i++] = r.x0;
      page.areas[i++] = r.y0;
      page.areas[i++] = r.x1;
      page.areas[i++] = r.y1;
    }
  }
  return static_cast<int>(page.view.Areas().size());
}

void RunWebProgram(const std::function<void(Platform&)>& game) {
  Page& page = ThePage();
  page.host.Start();  // period 0: the game starts now
  page.stage = 0;     // (a watched game's stage is none of this one's)
  Platform platform(page.host, page.keyboard);
  game(platform);
}

void TellStage(int stage) {
  Page& page = ThePage();
  if (stage == page.stage) return;
  page.stage = stage;
  plonk_page_stage(stage);
}

PageKey TakePageKey(DomKeyMapper& keys, int kind, int flags) {
  Page& page = ThePage();
  const char* at = page.keyText.data();
  const char* end = at + page.keyText.size();
  PageKey out;
  DomKeyEvent& event = out.event;
  event.code = NextText(at, end);
  event.key = NextText(at, end);
  event.alt = (flags & 1) != 0;
  event.ctrl = (flags & 2) != 0;
  event.shift = (flags & 4) != 0;
  event.capsLock = (flags & 8) != 0;
  event.repeat = (flags & 16) != 0;
  event.meta = (flags & 32) != 0;
  out.result = kind == 1 ? keys.Down(event) : kind == 0 ? keys.Up(event) : keys.Blur();
  return out;
}

}  // namespace plonk

using plonk::ThePage;

extern "C" {

// Where the page writes a key event's code and key before plonk_web_key.
EMSCRIPTEN_KEEPALIVE char* plonk_web_key_text() {
  return ThePage().keyText.data();
}

// A key event: kind 1 down, 0 up, 2 the page lost the keyboard; flags: 1 Alt, 2 Ctrl, 4 Shift,
// 8 CapsLock, 16 repeat, 32 Meta (Cmd). Returns 1 when the page should call preventDefault, | 2 to
// toggle fullscreen.
EMSCRIPTEN_KEEPALIVE int plonk_web_key(int kind, int flags) {
  plonk::Page& page = ThePage();
  const plonk::DomKeyResult result = plonk::TakePageKey(page.keys, kind, flags).result;
  bool fullscreen = false;
  for (const plonk::KeyAction& action : result.actions.View())
    fullscreen = fullscreen != (action.kind == plonk::KeyAction::Kind::Fullscreen);
  // After the end the game takes no key: the page's buttons and the browser have them all.
  if (page.host.Ended()) return 0;
  page.host.Post(result.actions.View());
  return (result.taken ? 1 : 0) | (fullscreen ? 2 : 0);
}

// The shown picture's size in device pixels (redrawn whole at the next frame).
EMSCRIPTEN_KEEPALIVE void plonk_web_view(int width, int height) {
  ThePage().view.Resize(width, height);
}

// Brings the game's pixels and the shown picture (both RGBA canvas pixels, at
// plonk_web_game_pixels and plonk_web_shown_pixels) up to the game's latest screen. Returns
// how many rectangles changed (0: none), each as eight numbers at plonk_web_areas: x0 y0 x1 y1
// in game pixels, then in shown pixels, ends excluded.
EMSCRIPTEN_KEEPALIVE int plonk_web_frame() {
  const plonk::Screen* screen = ThePage().host.Shown();
  return screen == nullptr ? 0 : plonk::ShowOnPage(screen->Image());
}

EMSCRIPTEN_KEEPALIVE const std::int32_t* plonk_web_areas() {
  return ThePage().areas.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* plonk_web_game_pixels() {
  return ThePage().view.GamePixels();
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* plonk_web_shown_pixels() {
  return ThePage().view.ShownPixels();
}

// When the picture plonk_web_frame gives was finished (performance.now(), ms).
EMSCRIPTEN_KEEPALIVE double plonk_web_changed_ms() {
  return static_cast<double>(ThePage().host.ChangedNanos()) / 1e6;
}

// The session's script so far (see WebHost::Recording), for the download link; its length is
// plonk_web_recording_size's.
EMSCRIPTEN_KEEPALIVE const char* plonk_web_recording() {
  plonk::Page& page = ThePage();
  page.recording = page.host.Recording();
  return page.recording.data();
}

EMSCRIPTEN_KEEPALIVE int plonk_web_recording_size() {
  return static_cast<int>(ThePage().recording.size());
}

// Whether a key the page posted has still to reach the game or waits in its key queue.
EMSCRIPTEN_KEEPALIVE int plonk_web_keys_waiting() {
  const plonk::Page& page = ThePage();
  return page.keyboard.Waiting() > 0 || page.host.KeysPending() ? 1 : 0;
}

// The stage in play as the game last told it (0 before play begins).
EMSCRIPTEN_KEEPALIVE int plonk_web_stage() {
  return ThePage().stage;
}

// The player left the page (1) or came back (0).
EMSCRIPTEN_KEEPALIVE void plonk_web_away(int away) {
  ThePage().host.SetAway(away != 0);
}

EMSCRIPTEN_KEEPALIVE int plonk_web_ended() {
  return ThePage().host.Ended() ? 1 : 0;
}

// The sound from now on: the number of changes (instant on performance.now() in ms, frequency
// in Hz: pairs at plonk_web_audio_changes), or -1 when they are the ones it gave last time.
EMSCRIPTEN_KEEPALIVE int plonk_web_audio_update() {
  plonk::WebAudio& audio = ThePage().audio;
  if (!audio.Update(plonk::WebClock::NowNanos())) return -1;
  return static_cast<int>(audio.Changes().size() / 2);
}

EMSCRIPTEN_KEEPALIVE const double* plonk_web_audio_changes() {
  return ThePage().audio.Changes().data();
}

EMSCRIPTEN_KEEPALIVE int plonk_web_audio_count() {
  return static_cast<int>(ThePage().audio.Changes().size() / 2);
}

// How far behind the game's clock the page plays the sound, before the output's own latency
// (ms).
EMSCRIPTEN_KEEPALIVE double plonk_web_audio_latency_ms() {
  return plonk::WebAudio::kLatencySeconds * 1000;
}

// Whether the sound as the page last scheduled it is silent from now on.
EMSCRIPTEN_KEEPALIVE int plonk_web_audio_silent() {
  return ThePage().audio.SilentFrom(static_cast<double>(plonk::WebClock::NowNanos()) / 1e6) ? 1 : 0;
}

// For the figures: waits timed, their lateness at the 50th, 90th, 99th and 99.9th
// percentiles and the worst (ms), the latest timed wait's period and lateness (ms), and the
// period the clock is at now.
EMSCRIPTEN_KEEPALIVE const double* plonk_web_wait_figures() {
  static std::array<double, 9> out{};
  const plonk::WebHost& host = ThePage().host;
  const plonk::Lateness& late = host.WaitLateness();
  out[0] = static_cast<double>(late.Count());
  out[1] = static_cast<double>(late.Quantile(0.5)) / 1e6;
  out[2] = static_cast<double>(late.Quantile(0.9)) / 1e6;
  out[3] = static_cast<double>(late.Quantile(0.99)) / 1e6;
  out[4] = static_cast<double>(late.Quantile(0.999)) / 1e6;
  out[5] = static_cast<double>(late.Max()) / 1e6;
  out[6] = static_cast<double>(host.LastPeriod());
  out[7] = static_cast<double>(host.LastLatenessNanos()) / 1e6;
  out[8] = ThePage().clock.PeriodsAt(plonk::WebClock::NowNanos());
  return out.data();
}

}  // extern "C"

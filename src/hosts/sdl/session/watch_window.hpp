#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hosts/sdl/input/key_mapping.hpp"
#include "hosts/sdl/session/options.hpp"
#include "hosts/watch/watch.hpp"

namespace plonk {

class AudioOutput;
class Presenter;
class RealClock;
class Recorder;
class ScreenMailbox;
class ToneSchedule;
class Wake;
class WindowEvents;

// Reads a file to watch: false with the message, which names the file and, for a bad script,
// its line ("game.txt: script line 7: unknown event \"jump\"").
bool LoadWatchFile(const std::string& path, WatchScript& watched, std::string& error);

// The script of a file dropped on the window (SDL's event, whose name it frees), or none when
// it cannot be played (the reason is on standard error).
std::optional<WatchScript> DroppedScript(const SDL_DropEvent& drop);

// The window's side of watching, for the game's thread: it sleeps on the play's wake (so that
// the session's one Quit ends its sleeps too), pictures go to the mailbox, tones to the
// schedule, and the sound's clock is kept on the watch's timeline until the player takes over.
// A take-over begins the recording with the watched keys up to that period.
class DesktopWatch final : public WatchSurroundings {
 public:
  DesktopWatch(Wake& wake, RealClock& clock, AudioOutput& audio, ScreenMailbox& mailbox,
               ToneSchedule& tones, Host& live, Recorder* recorder, std::atomic<bool>& recording)
      : wake_(wake),
        clock_(clock),
        audio_(audio),
        mailbox_(mailbox),
        tones_(tones),
        live_(live),
        recorder_(recorder),
        recording_(recording) {}

  void SetWatched(const WatchScript* watched) { watched_ = watched; }

  std::int64_t NowNanos() override;
  void SleepUntil(std::int64_t untilNanos) override;
  void WakeWatch() override;
  void Show(const Screen& screen) override;
  void ToneQueued(const ToneRecord& tone) override;
  void ToneCut(std::int64_t at) override;
  void Restarted() override;
  Host& TakeOver(std::int64_t at) override;

  // Main thread: the sound follows the watch's timeline (it plays at 1x only).
  void Follow(const WatchView& view);

 private:
  Wake& wake_;
  RealClock& clock_;
  AudioOutput& audio_;
  ScreenMailbox& mailbox_;
  ToneSchedule& tones_;
  Host& live_;
  Recorder* recorder_;
  std::atomic<bool>& recording_;
  const WatchScript* watched_ = nullptr;
  bool woken_ = false;  // under the wake's lock
  std::atomic<bool> taken_{false};
};

// The main thread's side of watching: the watching keys (with a KeyMapper of their own, the
// game sees none of them), the position line in the title and the bar in the letterbox.
class WatchWindow {
 public:
  WatchWindow(Watch& watch, DesktopWatch& surroundings, Presenter& presenter)
      : watch_(watch), surroundings_(surroundings), presenter_(presenter) {}

  // Whether the keys go to the game now.
  bool TakenOver() const { return takenOver_; }
  // Whether the player asked to leave (Escape).
  bool Leaving() const { return leaving_; }
  // A window event while watching: a control key, or the window's own (a screenshot, the
  // volume, closing, focus). Returns whether the picture must be drawn again.
  bool Handle(const SDL_Event& event, WindowEvents& events);
  // The keys the mapper holds back (a key-down waiting for its text).
  bool Flush();
  // Follows the watch: the sound's anchor, the title and the bar. Once taken over, the
  // game's title and pausing while away (pauseAway) come back. Returns whether to redraw.
  bool Update(ProgramOptions& playOptions, const ProgramOptions& options);

 private:
  bool Control(const KeyActions& actions);

  Watch& watch_;
  DesktopWatch& surroundings_;
  Presenter& presenter_;
  KeyMapper mapper_;
  bool takenOver_ = false;
  bool leaving_ = false;
  std::uint64_t anchors_ = ~std::uint64_t{0};
  std::string title_;
};

}  // namespace plonk

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/speaker.hpp"
#include "script/packed_keys.hpp"
#include "script/script.hpp"

namespace plonk {

class Platform;
class Screen;

// Watching a recording (any runner script): the game runs on a virtual clock from the script's
// key events, paced by a target period that real time and the player's controls move. A seek
// back starts the game again from period 0 and runs it at full speed to the target; taking
// over hands the game, from the period shown, to the real clock and the live keys. Nothing here
// touches a window, a sound device or the browser: the desktop and the page supply those.

// ---- The script to watch ----

// Only what watching needs is kept, and the key lines packed: a recording of hours, read at
// once, is held in about a tenth of its size. Shots, states and films are the runner's.
struct WatchScript {
  std::int32_t startHundredths = kNoonHundredths;  // the clock line's
  PackedKeys keys;         // the key lines up to the end, as the runner applies them
  std::int64_t last = 0;   // the last period that is played: the script's end
  bool endsEarly = false;  // a recording cut short: no stop line and no "# ended at" line
};

// Reads a script to watch. A recording cut short (by a crash) is read up to its last whole
// line. Throws ScriptError naming the line, as the runner does; an empty text is an error too.
WatchScript ReadWatchScript(std::string_view text);

// A key event of a watched script, as the key actions a live session would have taken.
struct WatchedAction {
  std::int64_t period = 0;
  enum class Kind : std::uint8_t { Press, Release } kind = Kind::Press;
  Key key{};
};
// The script's key events up to and including period, as presses and releases that leave the
// key queue as the script's lines do (a recording of a take-over starts with them).
std::vector<WatchedAction> WatchedActionsUpTo(const WatchScript& watched, std::int64_t period);

// ---- The controls (pure) ----

enum class WatchControl {
  None,
  PauseOrGo,  // Space
  FrameOn,    // '.' while paused: one frame (1/50 s of game time) on
  Back5,      // Left
  On5,        // Right
  Back60,     // PageUp
  On60,       // PageDown
  Start,      // Home
  End,        // End: the last period
  Slower,     // '-'
  Faster,     // '+' or '='
  Quit,       // Escape
  TakeOver,   // T or t
};

// The control a key stands for while watching (None for every other key).
WatchControl WatchControlOf(const Key& key);

// The speed steps, slowest first, and the one a watch starts at (1x).
struct WatchSpeed {
  int numerator = 1;
  int denominator = 1;
};
inline constexpr std::array<WatchSpeed, 7> kWatchSpeeds{
    {{1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}}};
inline constexpr int kNormalSpeed = 2;
// The step one slower or faster, staying within the table.
int SlowerSpeed(int index);
int FasterSpeed(int index);
// "x1/4", "x1", "x16".
std::string SpeedText(int index);

// Whole periods in a number of seconds, to the nearest.
std::int64_t WatchPeriodsOf(std::int64_t seconds);
// The first period of the next 1/50 s frame of game time after period.
std::int64_t NextFramePeriod(std::int64_t period);
// Where a seek control goes from the period shown, within 0..last (shown for other controls).
std::int64_t SeekTarget(WatchControl control, std::int64_t shown, std::int64_t last);

// "01:23.4": minutes and seconds to the nearest tenth; minutes grow past 99.
std::string WatchTimeText(std::int64_t period);
// What the window's title says while watching, e.g. "replay 01:23.4 / 05:01.0  x2  paused",
// with "end" in place of "paused" at the end, and "recording ends early" after it when the
// recording was cut short.
struct WatchView {
  std::int64_t period = 0;  // the period shown
  std::int64_t last = 0;
  int speed = kNormalSpeed;
  bool paused = false;
  bool atEnd = false;
  bool seeking = false;    // running at full speed to a seek's target
  bool takenOver = false;  // live play: the watch is over
  bool ended = false;      // the game ended (EndProgram) before the recording's end
  // Whether the sound plays now: at 1x, playing, not at the end.
  bool Audible() const {
    return takenOver || (!paused && !atEnd && !ended && !seeking && speed == kNormalSpeed);
  }
  // The timeline's anchor: period anchorPeriod fell at anchorNanos (the sound follows it).
  std::int64_t anchorNanos = 0;
  std::int64_t anchorPeriod = 0;
};
std::string PositionLine(const WatchView& view, bool endsEarly);

// ---- The timeline: the target period as real time goes by ----

// Pure arithmetic on nanoseconds of a steady clock: the period at now is the anchor's period
// plus the game time since the anchor (real time times the speed), and stands still while
// paused. Never past last.
class WatchTimeline {
 public:
  explicit WatchTimeline(std::int64_t last) : last_(last) {}

  std::int64_t At(std::int64_t nowNanos) const;
  // The first instant at which the target reaches period (kForever while paused or never).
  std::int64_t InstantOf(std::int64_t period) const;

  // Goes on from period at now (a seek, a change of speed or of pause).
  void Anchor(std::int64_t nowNanos, std::int64_t period);
  void SetSpeed(std::int64_t nowNanos, int index);
  void SetPaused(std::int64_t nowNanos, bool paused);

  int Speed() const { return speed_; }
  bool Paused() const { return paused_; }
  std::int64_t AnchorNanos() const { return anchorNanos_; }
  std::int64_t AnchorPeriod() const { return anchorPeriod_; }
  std::int64_t Last() const { return last_; }

 private:
  std::int64_t last_;
  std::int64_t anchorNanos_ = 0;
  std::int64_t anchorPeriod_ = 0;
  int speed_ = kNormalSpeed;
  bool paused_ = false;
};

// ---- Watching: the host and its loop ----

// What the watch needs from the window or the page. Called on the game's thread unless said.
class WatchSurroundings {
 public:
  virtual ~WatchSurroundings() = default;
  // A steady clock, in nanoseconds (any thread).
  virtual std::int64_t NowNanos() = 0;
  // Sleeps until the instant untilNanos (kForever: no limit) or until WakeWatch is called;
  // returning early is harmless. A wake that came before the call ends it at once.
  virtual void SleepUntil(std::int64_t untilNanos) = 0;
  // Ends the current SleepUntil, or the next one (any thread).
  virtual void WakeWatch() = 0;
  // The picture the game leaves as it starts to wait: the picture of the periods until the
  // wait ends.
  virtual void Show(const Screen& screen) = 0;
  virtual void ToneQueued(const ToneRecord& tone) = 0;
  virtual void ToneCut(std::int64_t at) = 0;
  // The game starts again from period 0 (a seek back): tones queued so far are void.
  virtual void Restarted() = 0;
  // The game goes live at period at: the host whose waits it takes from now on (its real clock
  // put so that at is now, its keys from the live inbox; at's picture is the one shown).
  virtual Host& TakeOver(std::int64_t at) = 0;
};

// Plays a script in real time and answers the controls. Control calls come from any thread
// (the window's); Run runs on the game's.
class Watch {
 public:
  Watch(WatchScript watched, WatchSurroundings& surroundings);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Runs the game (entry is the whole program) until Quit, or until the live game ends after a
  // take-over. Keyboard is the one the live host feeds; it starts afresh at every restart.
  // Returns normally on Quit and at the live game's end; a fatal error of the live game
  // propagates.
  void Run(Keyboard& keyboard, const std::function<void(Platform&)>& entry);

  // A control key (any thread). Returns false for Quit, which the caller carries out by
  // calling Quit.
  bool Control(WatchControl control);
  // A seek to a period (the page's seek bar), within 0..last.
  void SeekTo(std::int64_t period);
  // Ends Run: the game's waits throw HostQuit from now on (any thread).
  void Quit();

  // What is shown now (any thread).
  WatchView View();
  bool EndsEarly() const { return watched_.endsEarly; }
  const WatchScript& Watched() const { return watched_; }
  // Changes each time the timeline moves in a way the sound must follow (a seek done, a
  // change of speed or pause): the sound re-anchors to View().period then.
  std::uint64_t AnchorGeneration();

 private:
  class PacedHost;
  struct State;

  void Seek(std::int64_t target);  // with the lock held

  WatchScript watched_;
  WatchSurroundings& surroundings_;
  std::unique_ptr<State> state_;
};

}  // namespace plonk

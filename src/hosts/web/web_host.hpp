#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "hosts/realtime/key_actions.hpp"
#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/realtime/wake.hpp"
#include "hosts/web/web_clock.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/screen.hpp"
#include "recording/recorder.hpp"

namespace plonk {

// How late the page's waits end, for the figures: a histogram of lateness in steps of 50 us.
class Lateness {
 public:
  static constexpr int kStepNanos = 50'000;
  static constexpr std::size_t kBins = 4000;  // up to 200 ms; later ones count in the last bin

  void Add(std::int64_t nanos);
  std::uint64_t Count() const { return count_; }
  // The lateness below which the fraction q of waits ended, in nanoseconds (bin's upper edge).
  std::int64_t Quantile(double q) const;
  std::int64_t Max() const { return max_; }

 private:
  std::array<std::uint32_t, kBins> bins_{};
  std::uint64_t count_ = 0;
  std::int64_t max_ = 0;
};

// The page's host. The game runs on the page's only thread: each wait suspends it (Asyncify)
// until a timer at the wait's absolute instant, or a key-down when the wait may end on one.
// Keys come in from the page's event handlers as the game sleeps and reach the game only at
// the end of a wait, at the period it ends at. The picture is read by the page at each
// animation frame from the screen the game last waited with. Every session is recorded, in
// memory, as the desktop's --record writes it, for the page's download link.
class WebHost : public Host {
 public:
  WebHost(Keyboard& keyboard, WebClock& clock, ToneSchedule& tones);

  // Period 0: restarts the clock and begins the recording with its time of day, the start the
  // game's ReadClock counts from.
  void Start();

  // A watched game goes live at period at, now: the recording holds the watched key actions up
  // to at (with the watched clock line), then the live keys. Keys posted while watching go.
  void GoLiveAt(std::int64_t at, std::int32_t startHundredths,
                std::span<const std::pair<std::int64_t, KeyAction>> watched);

  // The page reads the picture at its animation frames.
  void Show(const Screen& screen) override;
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override;
  // The page's one thread is both sides of the schedule: each post is taken at once, so that
  // an audio context held up (no gesture yet) never fills the ring.
  void ToneQueued(const ToneRecord& tone) override {
    tones_.Add(tone);
    tones_.TakePosted();
  }
  void ToneCut(std::int64_t at) override {
    tones_.Cut(at);
    tones_.TakePosted();
  }
  std::int32_t StartHundredths() const override { return clock_.StartHundredths(); }
  // Ends the recording, silences the sound, tells the page and never returns: the page keeps
  // the last picture.
  void Ending(std::int64_t at) override;

  // From the page's event handlers, while the game sleeps. A key-down wakes a wait that ends on
  // one.
  void Post(std::span<const KeyAction> actions);
  // The player left (the page hidden, the window unfocused) or came back: the game's clock
  // stands still while away and goes on from where it stood (see WebClock::Suspend).
  void SetAway(bool away);
  bool Away() const { return clock_.Suspended(); }
  // Whether a key-down posted has still to reach the game (at the end of the wait under way).
  bool KeysPending() const { return undrained_; }

  // The screen of the game's latest wait (null before the first).
  const Screen* Shown() const { return screen_; }
  bool Ended() const { return ended_; }
  // The session's script so far: while the game runs it ends with a stop at the period the
  // game has reached (the start of the wait it sleeps in), so that it replays up to there;
  // after the end, with the period of EndProgram.
  std::string Recording() const { return recording_.SoFar(reached_); }
  const Lateness& WaitLateness() const { return lateness_; }
  // The latest wait's end: its period and how late it was.
  std::int64_t LastPeriod() const { return lastPeriod_; }
  std::int64_t LastLatenessNanos() const { return lastLateness_; }
  // When the picture changed last: the start of the first wait that showed it.
  std::int64_t ChangedNanos() const { return changed_; }

 private:
  // Sleeps until the instant t (nanoseconds of the clock), or until a key-down is posted when
  // byKey is set.
  void SleepUntil(std::int64_t t, bool byKey);
  std::int64_t Finish(std::int64_t at, bool timed);
  // How long a sleep lasts while the player is away; SetAway(false) ends it early.
  static constexpr std::int64_t kAwayNanos = 60'000'000'000;

  Keyboard& keyboard_;
  WebClock& clock_;
  ToneSchedule& tones_;
  Wake wake_;  // the inbox's; the page's waits sleep through Asyncify instead
  KeyInbox inbox_{wake_};
  RecordingScript recording_;
  std::int64_t reached_ = 0;  // the latest wait's start
  const Screen* screen_ = nullptr;
  bool keyDownPosted_ = false;
  bool undrained_ = false;  // a key-down posted since the inbox was last drained
  bool ended_ = false;
  Lateness lateness_;
  std::int64_t lastPeriod_ = 0;
  std::int64_t lastLateness_ = 0;
  std::int64_t changed_ = 0;
  Screen::Pixels last_{};
};

}  // namespace plonk

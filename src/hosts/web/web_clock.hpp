#pragma once

#include <cstdint>

namespace plonk {

// The page's period clock: period n falls at start + n x 2048/1193182 s on performance.now().
// Waits are made to absolute instants of it, so lateness never accumulates. Single-threaded.
class WebClock {
 public:
  // Makes period 0 now, and reads the time of day.
  void Restart();
  // Puts the timeline so that period falls at the instant t (a watched game going live there).
  void Anchor(std::int64_t t, std::int64_t period);

  // performance.now(), in nanoseconds.
  static std::int64_t NowNanos();
  // The instant of period n.
  std::int64_t InstantOf(std::int64_t n) const;
  // The first period whose instant is at or after t.
  std::int64_t PeriodAtOrAfter(std::int64_t t) const;
  // The period timeline at t, with its fraction (for the sound).
  double PeriodsAt(std::int64_t t) const;

  // Called as a wait starts at period now: a wait that starts too late moves the timeline on
  // instead of hurrying (CatchUpNanos, the real clock's rule).
  void CatchUp(std::int64_t now);

  // The time of day at period 0, in hundredths of a second since local midnight.
  std::int32_t StartHundredths() const { return startHundredths_; }

  // The player is away (the page hidden or the window unfocused): the timeline stands still
  // from now until Resume, which moves it on by the time away, so the game goes on exactly
  // where it was. No wait ends meanwhile and the sound's position stays put.
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_; }

 private:
  // t, or the moment of the suspension while suspended.
  std::int64_t EffectiveNanos(std::int64_t t) const;

  std::int64_t startNanos_ = 0;
  bool suspended_ = false;
  std::int64_t suspendedNanos_ = 0;
  std::int32_t startHundredths_ = 0;
};

}  // namespace plonk

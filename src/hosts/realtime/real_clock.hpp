#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "hosts/realtime/wake.hpp"

namespace plonk {

class KeyInbox;

// A steady clock's instant as nanoseconds since its epoch, and back: the one form in which
// the clocks, the watch's timeline and the sound pass instants to each other.
std::int64_t NanosOf(std::chrono::steady_clock::time_point t);
std::chrono::steady_clock::time_point InstantOfNanos(std::int64_t nanos);

// The real game's clock: period n falls at start + n x 2048/1193182 s on the steady clock.
// Waits sleep to absolute deadlines (the last fraction of a millisecond is spun), so waits
// neither drift nor accumulate error. A wait sleeps on wake, which the key inbox shares, and
// ends with HostQuit once wake is quit. Needs no window; thread-safe.
class RealClock {
 public:
  using SteadyClock = std::chrono::steady_clock;

  // Period 0 is the moment of construction.
  explicit RealClock(Wake& wake);
  // Makes period 0 now (before any wait).
  void Restart();
  // Puts the timeline so that period falls at the instant at (a watched recording's, which
  // the sound follows; the period a take-over goes live from). Not while suspended.
  void Rebase(std::int64_t period, SteadyClock::time_point at);

  // Blocks from period now until period end (kForever for no limit) and returns end; with
  // wakeOnKeyDown a key-down waiting in the inbox ends it early, at the first period after now
  // at or after the key-down. Throws HostQuit once Quit has been called. The inbox is not
  // drained here: the host does that at the period returned. The inbox shares this clock's
  // wake.
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown, KeyInbox& inbox);

  // The instant of period n.
  SteadyClock::time_point InstantOf(std::int64_t n) const;
  // The first period whose instant is at or after t.
  std::int64_t PeriodAtOrAfter(SteadyClock::time_point t) const;
  // The period timeline at t, with its fraction.
  double PeriodsAt(SteadyClock::time_point t) const;

  // The time of day at period 0, in hundredths of a second since local midnight.
  std::int32_t StartHundredths() const { return startHundredths_.load(); }

  // The player is away (the window lost focus or was minimised): the timeline stands still
  // from now until Resume, which moves it on by the time away, so the game goes on exactly
  // where it was. No wait ends meanwhile, and the sound's position stays put. Any thread.
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_.load(std::memory_order_acquire); }

  bool Quitting() const { return wake_.Quitting(); }

  // How much of a sleep is spun rather than slept, to end waits within a fraction of a period.
  // With the thread's timer slack at its least (PrepareWaitingThread) the scheduler wakes it
  // within some tens of microseconds, so a fifth of a millisecond covers it.
  static constexpr std::chrono::microseconds kSpin{200};

  // Asks for the finest timer slack on the calling thread (the one that waits), so that its
  // sleeps end close to their deadlines and the spin stays short. Does nothing off Linux.
  static void PrepareWaitingThread();

 private:
  std::int64_t StartNanos() const { return startNanos_.load(std::memory_order_acquire); }
  // t, or the moment of the suspension while suspended.
  std::int64_t EffectiveNanos(SteadyClock::time_point t) const;
  void CatchUp(std::int64_t now);
  // Blocks while suspended; throws HostQuit once the wake is quit.
  void WaitWhileSuspended();
  // Sleeps until the instant of period n, wherever a suspension moves it.
  void SleepUntilPeriod(std::int64_t n);

  // Nanoseconds of the steady clock's epoch at period 0; moves only after a stall.
  std::atomic<std::int64_t> startNanos_{0};
  std::atomic<std::int32_t> startHundredths_{0};
  Wake& wake_;
  std::atomic<bool> suspended_{false};
  std::atomic<std::int64_t> suspendedNanos_{0};
  // Changes at every Suspend and Resume, so that a sleep knows its deadline moved.
  std::atomic<std::uint64_t> epoch_{0};
};

}  // namespace plonk

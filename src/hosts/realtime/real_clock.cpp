/*
 * Turns period numbers into instants on the steady clock and blocks the game until them.
 * Everything rests on the stored instant of period 0: stalls, suspensions and rebasing shift it,
 * and period numbers stay as they are. Wait sits out a suspension, absorbs a long lag, then sleeps
 * on the shared wake and finishes with a short spin. Suspend and Resume change the state under the
 * wake's lock and bump an epoch, by which a sleeper learns that its deadline must be worked out
 * again.
 */
#include "hosts/realtime/real_clock.hpp"

#include <algorithm>
#include <ctime>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/period_time.hpp"
#include "platform/errors.hpp"
#include "platform/host.hpp"
#include "script/script.hpp"

namespace plonk {

namespace {

// For example, 13:05:09.876 gives 47109 s x 100 + 87 = 4710987. A leap second counts as second 59,
// so the result stays below 8640000.
std::int32_t LocalHundredths(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond =
      t - std::chrono::system_clock::from_time_t(seconds);  // 0..1 s (to_time_t truncates)
  const auto hundredths = std::clamp<std::int64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10, 0, 99);
  return static_cast<std::int32_t>(
      ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 100 + hundredths);
}

}  // namespace

std::int64_t NanosOf(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::chrono::steady_clock::time_point InstantOfNanos(std::int64_t nanos) {
  using Steady = std::chrono::steady_clock;
  return Steady::time_point(
      std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds(nanos)));
}

RealClock::RealClock(Wake& wake) : wake_(wake) {
  Restart();
}

void RealClock::Restart() {
  startNanos_.store(NanosOf(SteadyClock::now()), std::memory_order_release);
  startHundredths_.store(LocalHundredths(std::chrono::system_clock::now()));
}

// A watched script names no period past kLastScriptPeriod (some 54 years), whose instant is far
// inside 64 bits of nanoseconds: a timeline put there, at the end of the longest, cannot overflow.
static_assert(PeriodToNanos(kLastScriptPeriod) < kForever / 4);

// Solves start + PeriodToNanos(period) = at for the start; a period outside the script range is
// clamped first.
void RealClock::Rebase(std::int64_t period, SteadyClock::time_point at) {
  const std::int64_t shown = std::clamp<std::int64_t>(period, 0, kLastScriptPeriod);
  startNanos_.store(NanosOf(at) - PeriodToNanos(shown), std::memory_order_release);
}

RealClock::SteadyClock::time_point RealClock::InstantOf(std::int64_t n) const {
  return SteadyClock::time_point(std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::nanoseconds(StartNanos() + PeriodToNanos(n))));
}

// Capping at the suspension's instant freezes later times but leaves earlier ones exact.
std::int64_t RealClock::EffectiveNanos(SteadyClock::time_point t) const {
  const std::int64_t nanos = NanosOf(t);
  if (!Suspended()) return nanos;
  return std::min(nanos, suspendedNanos_.load(std::memory_order_acquire));
}

std::int64_t RealClock::PeriodAtOrAfter(SteadyClock::time_point t) const {
  return FirstPeriodAtOrAfter(EffectiveNanos(t) - StartNanos());
}

// Unlike PeriodAtOrAfter, which stops at 0, this goes negative before period 0.
double RealClock::PeriodsAt(SteadyClock::time_point t) const {
  const std::int64_t since = EffectiveNanos(t) - StartNanos();
  return since >= 0 ? NanosToPeriods(since) : -NanosToPeriods(-since);
}

void RealClock::PrepareWaitingThread() {
#ifdef __linux__
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

void RealClock::Suspend() {
  {
    const Wake::Lock lock = wake_.Hold();
    if (suspended_.load()) return;
    // Stored before the flag, so a thread that sees suspended_ set also sees the instant it froze
    // at.
    suspendedNanos_.store(NanosOf(SteadyClock::now()), std::memory_order_release);
    suspended_.store(true, std::memory_order_release);
    epoch_.fetch_add(1);
  }
  wake_.Notify();
}

void RealClock::Resume() {
  {
    const Wake::Lock lock = wake_.Hold();
    if (!suspended_.load()) return;
    const std::int64_t away = NanosOf(SteadyClock::now()) - suspendedNanos_.load();
    // After 5 s away, period 0 and with it every deadline fall 5 s later, so the position is the
    // one Suspend froze.
    startNanos_.fetch_add(std::max<std::int64_t>(away, 0), std::memory_order_acq_rel);
    suspended_.store(false, std::memory_order_release);
    epoch_.fetch_add(1);
  }
  wake_.Notify();
}

void RealClock::WaitWhileSuspended() {
  Wake::Lock lock = wake_.Hold();
  wake_.Sleep(lock, [this] { return !suspended_.load(); });
  if (Quitting()) throw HostQuit{};
}

// Starting 300 ms late moves the timeline by the full 300 ms, so now falls at the present;
// starting 200 ms late moves nothing, and the next waits are shorter until the lag is gone.
void RealClock::CatchUp(std::int64_t now) {
  const std::int64_t lag = NanosOf(SteadyClock::now()) - NanosOf(InstantOf(now));
  if (const std::int64_t shift = CatchUpNanos(lag); shift != 0)
    startNanos_.fetch_add(shift, std::memory_order_acq_rel);
}

void RealClock::SleepUntilPeriod(std::int64_t n) {
  for (;;) {
    Wake::Lock lock = wake_.Hold();
    wake_.Sleep(lock, [this] { return !suspended_.load(); });
    if (Quitting()) throw HostQuit{};
    // Read under the lock that Suspend and Resume take, so neither can slip in between the epoch
    // and the deadline computed from it.
    const std::uint64_t epoch = epoch_.load();
    const auto deadline = InstantOf(n);
    const auto wakeAt = deadline - kSpin;
    if (SteadyClock::now() < wakeAt) {
      wake_.SleepUntil(lock, wakeAt, [this, epoch] { return epoch_.load() != epoch; });
    }
    if (Quitting()) throw HostQuit{};
    if (epoch_.load() != epoch) continue;  // suspended meanwhile: the deadline moves
    // Spinning with the lock held would keep Suspend from changing the epoch that the loop
    // watches.
    lock.unlock();
    // The last fraction of a millisecond: the scheduler's wake-up is too coarse for it.
    bool moved = false;
    while (!moved && SteadyClock::now() < deadline)
      moved = epoch_.load(std::memory_order_relaxed) != epoch;
    if (!moved) return;
  }
}

std::int64_t RealClock::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown,
                             KeyInbox& inbox) {
  if (Quitting()) throw HostQuit{};
  WaitWhileSuspended();
  // Must follow the wait for Resume, or the time away would count as lag.
  CatchUp(now);
  if (end == kForever && !wakeOnKeyDown) {
    Wake::Lock lock = wake_.Hold();
    // The condition is never true, so only quitting ends this sleep.
    wake_.Sleep(lock, [] { return false; });
    throw HostQuit{};
  }
  if (wakeOnKeyDown) {
    for (;;) {
      WaitWhileSuspended();
      // With no limit, wake now and then anyway: a lost wake-up must not hang the game.
      const auto deadline =
          end == kForever ? SteadyClock::now() + std::chrono::seconds(1) : InstantOf(end) - kSpin;
      const bool down = inbox.WaitForKeyDown(deadline);
      if (Quitting()) throw HostQuit{};
      if (Suspended()) continue;  // the deadline moves: wait for the player's return
      if (down) {
        // The key is taken at the next period boundary (never the wait's own first period).
        const std::int64_t at = KeyDownPeriod(now, PeriodAtOrAfter(SteadyClock::now()), end);
        SleepUntilPeriod(at);
        return at;
      }
      // The end's instant is looked up afresh: a suspension may have moved it.
      if (end != kForever && SteadyClock::now() >= InstantOf(end) - kSpin) break;
    }
  }
  SleepUntilPeriod(end);
  return end;
}

}  // namespace plonk

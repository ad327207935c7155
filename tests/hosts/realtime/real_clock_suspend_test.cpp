#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "platform/errors.hpp"
#include "platform/host.hpp"

namespace plonk {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// While suspended the timeline stands still and no wait ends; on Resume it goes on from the
// very period it stood at, later by the time away, and the waits end at their periods' new
// instants. (The bounds are loose: this is about where the timeline goes, not how fast.)
TEST(RealClockSuspend, TheTimelineStandsStillWhileAwayAndGoesOnFromThere) {
  Wake wake;
  RealClock clock(wake);
  KeyInbox inbox(wake);
  constexpr std::int64_t kEnd = 60;  // about 0.1 s
  std::atomic<bool> ended{false};
  std::thread waiter([&] {
    EXPECT_EQ(clock.Wait(0, kEnd, false, inbox), kEnd);
    ended.store(true);
  });
  clock.Suspend();
  const double stood = clock.PeriodsAt(Steady::now());
  EXPECT_LT(stood, kEnd);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(ended.load()) << "a wait ended while the player was away";
  EXPECT_EQ(clock.PeriodsAt(Steady::now()), stood);
  EXPECT_LT(clock.PeriodAtOrAfter(Steady::now()), kEnd);

  const auto back = Steady::now();
  clock.Resume();
  EXPECT_NEAR(clock.PeriodsAt(back), stood, 1.0) << "resumed somewhere else";
  waiter.join();
  // The wait ended at its period's instant after the return: the rest of its time, not more.
  const auto left = std::chrono::duration<double>(Steady::now() - back).count();
  EXPECT_LT(left, 0.25);
  EXPECT_FALSE(clock.Suspended());
}

// A key-down wait suspended midway still ends on a key-down after the return, at a period
// after the one it stood at; closing the window while away ends it with HostQuit.
TEST(RealClockSuspend, KeyWaitsGoOnAfterTheReturnAndQuitEndsThemWhileAway) {
  Wake wake;
  RealClock clock(wake);
  KeyInbox inbox(wake);
  std::atomic<std::int64_t> at{-1};
  std::thread waiter([&] { at.store(clock.Wait(0, kForever, true, inbox)); });
  std::this_thread::sleep_for(20ms);
  clock.Suspend();
  const std::int64_t stood = clock.PeriodAtOrAfter(Steady::now());
  std::this_thread::sleep_for(200ms);
  inbox.Post({KeyAction::Kind::Press, {KeyKind::Char, 'a'}});  // a pad works in the background
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(at.load(), -1) << "the key ended the wait while away";
  clock.Resume();
  waiter.join();
  EXPECT_GE(at.load(), stood);
  EXPECT_LE(at.load(), stood + 60);

  Wake closingWake;
  RealClock closing(closingWake);
  KeyInbox closingInbox(closingWake);
  std::atomic<bool> quit{false};
  std::thread away([&] {
    try {
      closing.Wait(0, 100000, false, closingInbox);
    } catch (const HostQuit&) {
      quit.store(true);
    }
  });
  closing.Suspend();
  std::this_thread::sleep_for(20ms);
  closingWake.Quit();
  away.join();
  EXPECT_TRUE(quit.load());
}

// A watched script's end re-bases the timeline there: even a period no script may name (the
// reader stops at 10^12) puts it no further than that, in range, never overflowing.
TEST(RealClockRebase, APeriodPastAnyScriptStaysInRange) {
  Wake wake;
  RealClock clock(wake);
  const Steady::time_point now = Steady::now();
  clock.Rebase(1'000'000, now);
  EXPECT_EQ(clock.PeriodAtOrAfter(now), 1'000'000);
  clock.Rebase(std::numeric_limits<std::int64_t>::max() - 1, now);
  EXPECT_EQ(clock.PeriodAtOrAfter(now), 1'000'000'000'000);
}

}  // namespace
}  // namespace plonk

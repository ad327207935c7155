#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/realtime_host.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

KeyAction Press(char c) {
  return {KeyAction::Kind::Press, {KeyKind::Char, c}};
}

struct Applied {
  std::int64_t period;
  KeyAction action;
};

// The test is the clock: it posts bursts between period boundaries and drains at them. The key
// queue changes at the drains only, in the order posted, each action told with its period.
TEST(KeyInbox, KeysReachTheQueueAtPeriodBoundariesOnly) {
  Wake wake;
  KeyInbox inbox(wake);
  Keyboard keyboard;
  std::vector<Applied> applied;
  inbox.SetObserver([&](std::int64_t p, const KeyAction& a) { applied.push_back({p, a}); });

  struct Step {
    std::int64_t boundary;
    std::vector<KeyAction> burst;  // posted during the wait that ends at boundary
    bool keyDown;
    std::size_t waiting;  // keys in the queue after the drain
  };
  const KeyAction altDown{KeyAction::Kind::Press, {KeyKind::Alt, 0}};
  const KeyAction altUp{KeyAction::Kind::Release, {KeyKind::Alt, 0}};
  const KeyAction kp2{KeyAction::Kind::Press, {KeyKind::Keypad, 2}};
  const KeyAction kp5{KeyAction::Kind::Press, {KeyKind::Keypad, 5}};
  const KeyAction kp0{KeyAction::Kind::Press, {KeyKind::Keypad, 0}};
  const KeyAction fullscreen{KeyAction::Kind::Fullscreen, {}};
  const std::vector<Step> steps{
      {6, {Press('a'), Press('b')}, true, 2},
      {12, {}, false, 2},
      {13, {altDown, kp2, kp5}, true, 2},  // Alt still held: nothing composed yet
      {19, {kp0, altUp}, true, 3},         // the code 250 enters at Alt's release
      {25, {altUp}, false, 3},             // a release is no key-down
      {26, {fullscreen}, false, 3},        // the window's, never the game's
      {32, std::vector<KeyAction>(20, Press('z')), true,
       Keyboard::kCapacity},  // a burst over the 15-key buffer: the rest is lost
  };
  std::size_t posted = 0;
  for (const Step& step : steps) {
    const std::size_t before = keyboard.Waiting();
    const std::uint64_t downsBefore = keyboard.KeyDowns();
    for (const KeyAction& a : step.burst) {
      EXPECT_TRUE(inbox.Post(a));
      posted += a.ForTheGame() ? 1 : 0;
    }
    EXPECT_EQ(keyboard.Waiting(), before) << "posting alone never reaches the queue";
    EXPECT_EQ(keyboard.KeyDowns(), downsBefore);
    EXPECT_EQ(inbox.Drain(keyboard, step.boundary), step.keyDown) << step.boundary;
    EXPECT_EQ(keyboard.Waiting(), step.waiting) << step.boundary;
  }
  ASSERT_EQ(applied.size(), posted);
  EXPECT_EQ(applied[0].period, 6);
  EXPECT_EQ(applied[1].action, Press('b'));
  EXPECT_EQ(applied[2].period, 13);
  EXPECT_EQ(applied[6].action, altUp);
  EXPECT_EQ(applied[6].period, 19);
  EXPECT_EQ(applied.back().period, 32);
  EXPECT_EQ(keyboard.KeyDowns(), 2u + 3u + 1u + 20u);
  const std::vector<std::uint8_t> first{keyboard.ReadKey().bytes[0], keyboard.ReadKey().bytes[0],
                                        keyboard.ReadKey().bytes[0]};
  EXPECT_EQ(first, (std::vector<std::uint8_t>{'a', 'b', 250}));
}

TEST(KeyInbox, AFullInboxSaysSoAndKeepsWhatItHas) {
  Wake wake;
  KeyInbox inbox(wake);
  Keyboard keyboard;
  const std::vector<KeyAction> many(KeyInbox::kCapacity + 5, Press('x'));
  EXPECT_FALSE(inbox.Post(many));
  std::size_t seen = 0;
  inbox.SetObserver([&](std::int64_t, const KeyAction&) { ++seen; });
  inbox.Drain(keyboard, 1);
  EXPECT_EQ(seen, KeyInbox::kCapacity);
  EXPECT_TRUE(inbox.Post(Press('y')));
}

// The real host under keys typed in bursts from another thread while the game waits: every key
// reaches the queue at a period at which a wait ended, none is lost, and the queue is only ever
// touched on the game's thread.
TEST(KeyInbox, RealHostTakesBurstsAtTheEndsOfItsWaits) {
  Keyboard keyboard;
  Wake wake;
  KeyInbox inbox(wake);
  RealClock clock(wake);
  ScreenMailbox mailbox;
  ToneSchedule tones;
  RealtimeHost host(keyboard, inbox, clock, mailbox, tones);
  std::vector<std::int64_t> waitEnds;
  std::vector<std::int64_t> keyPeriods;
  std::atomic<bool> inWait{false};
  // The observer runs inside Wait, on the game's thread, before the wait returns.
  inbox.SetObserver([&](std::int64_t p, const KeyAction&) {
    EXPECT_TRUE(inWait.load());
    keyPeriods.push_back(p);
  });

  constexpr int kBursts = 20;
  constexpr int kBurstSize = 5;
  std::thread typist([&] {
    for (int b = 0; b < kBursts; ++b) {
      std::vector<KeyAction> burst(kBurstSize, Press('k'));
      inbox.Post(burst);
      std::this_thread::sleep_for(std::chrono::microseconds(1500 + 300 * (b % 4)));
    }
  });
  std::int64_t now = 0;
  std::uint64_t keyDowns = 0;
  while (keyDowns < kBursts * kBurstSize && now < 40000) {
    inWait.store(true);
    now = host.Wait(now, now + 3, false);
    inWait.store(false);
    waitEnds.push_back(now);
    while (!keyboard.ReadKey().Empty()) {
    }
    keyDowns = keyboard.KeyDowns();
  }
  typist.join();
  EXPECT_EQ(keyDowns, std::uint64_t{kBursts * kBurstSize});
  ASSERT_EQ(keyPeriods.size(), std::size_t{kBursts * kBurstSize});
  for (const std::int64_t p : keyPeriods)
    EXPECT_TRUE(std::find(waitEnds.begin(), waitEnds.end(), p) != waitEnds.end()) << p;
}

// A Pause ends at the first period boundary after a key goes down, with the key in the queue
// then and not before; one quit of the shared wake ends any wait.
TEST(KeyInbox, PauseEndsOnAPostedKeyAndQuitEndsEveryWait) {
  Keyboard keyboard;
  Wake wake;
  KeyInbox inbox(wake);
  RealClock clock(wake);
  ScreenMailbox mailbox;
  ToneSchedule tones;
  RealtimeHost host(keyboard, inbox, clock, mailbox, tones);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    inbox.Post(Press('p'));
  });
  const std::int64_t at = host.Wait(0, kForever, true);
  typist.join();
  EXPECT_GE(at, 1);
  EXPECT_LT(at, 200);  // about 17 periods after the start; far less than a second
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('p'));

  std::thread quitter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wake.Quit();  // one call ends a wait on either the clock or the keys
  });
  EXPECT_THROW(host.Wait(at, kForever, true), HostQuit);
  quitter.join();
  EXPECT_THROW(host.Wait(at, at + 10, false), HostQuit);
}

}  // namespace
}  // namespace plonk

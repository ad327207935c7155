/*
 * Tests the host whose clock is a count of periods and moves only when the program waits, in a
 * Pause or for room in the tone queue. Inputs and checkpoints are set beforehand at absolute
 * periods; as a wait carries the clock past them, inputs go into the keyboard shared with the
 * Platform, and checkpoints call back into the test. The tests drive the Platform as a game would,
 * then compare the clock, the keys read and the checkpoints fired.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "hosts/virtual/virtual_host.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

constexpr Key kShift{KeyKind::Shift, 0};

// The members are built in the order declared: host needs keyboard, and io needs both.
class VirtualHostTest : public ::testing::Test {
 protected:
  Keyboard keyboard;
  VirtualHost host{keyboard};
  Platform io{host, keyboard};
  std::vector<std::int64_t> fired;  // checkpoint periods, and the tones queued by then
  std::vector<std::size_t> tonesAtCheckpoint;

  // Fills fired and tonesAtCheckpoint in step, so the same index in both is the same checkpoint. A
  // test has to call it before the wait it wants recorded.
  void RecordCheckpoints() {
    host.SetCheckpointCallback([this](std::int64_t p) {
      EXPECT_GE(host.Period(), p);
      fired.push_back(p);
      tonesAtCheckpoint.push_back(host.Tones().size());
    });
  }
  // The period is absolute, not counted from now; code matters to AltCode events.
  void Add(std::int64_t period, InputEvent::Type type, Key key = {}, int code = 0) {
    host.AddInput({period, type, key, code});
  }
};

TEST_F(VirtualHostTest, CheckpointsFireOnceTheGameIsDoneWithTheirPeriod) {
  RecordCheckpoints();
  // 576 is added twice but is expected to fire once.
  for (std::int64_t p : {0, 10, 50, 576, 576, 1000})
    host.AddCheckpoint(p);
  io.PlayTone(440, 1);  // at 0, before the first wait
  io.Pause(1);          // waits from 0 to 576
  // The clock already stands at 576, yet that checkpoint holds back: the game can still act in
  // this period.
  EXPECT_EQ(fired, (std::vector<std::int64_t>{0, 10, 50}));
  EXPECT_EQ(tonesAtCheckpoint, (std::vector<std::size_t>{1, 1, 1}));
  io.PlayTone(440, 1);  // still at 576: the checkpoint of 576 must show this tone
  io.Pause(1);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{0, 10, 50, 576, 1000}));
  EXPECT_EQ(tonesAtCheckpoint.back(), 2u);
  EXPECT_EQ(tonesAtCheckpoint[3], 2u);
  // Each Pause(1) lasts 32 * 18 = 576 periods, so two end at 1152, past the checkpoint at 1000.
  EXPECT_EQ(io.Now(), 32 * (18 + 18));
}

TEST_F(VirtualHostTest, CheckpointMayStopTheRun) {
  host.AddCheckpoint(100);
  host.AddCheckpoint(200);
  host.SetCheckpointCallback([](std::int64_t p) {
    if (p == 100) throw RunStopped{p};
  });
  try {
    // No key is scripted, so this pause has no end of its own; the exception thrown by the
    // callback passes out through it.
    io.Pause(0);
    ADD_FAILURE() << "not stopped";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.period, 100);
  }
  EXPECT_EQ(host.Period(), 100);
}

TEST_F(VirtualHostTest, WaitingForeverWithNothingScriptedIsRefused) {
  // A pause that nothing can end is an error, not a hang.
  EXPECT_THROW(io.Pause(0), std::logic_error);
  Add(10, InputEvent::Type::Up, kShift);  // a release never wakes a pause
  EXPECT_THROW(io.Pause(0), std::logic_error);
}

TEST_F(VirtualHostTest, LongWaitsJumpStraightToTheirEnd) {
  io.Pause(2000000000);
  // The LL makes the sum 64-bit: 18 * 2000000000 is 36000000000, more than an int holds.
  EXPECT_EQ(io.Now(), 32 * (18LL * 2000000000 + 400000000));
  Add(io.Now() + 5000000000LL, InputEvent::Type::Press, kShift);
  io.Pause(0);
  EXPECT_EQ(io.Now(), 32 * (18LL * 2000000000 + 400000000) + 5000000000LL);
}

TEST_F(VirtualHostTest, EventsOfAPeriodApplyInOrderBeforeTheGameRuns) {
  // Events at period 0 come before the program starts.
  Add(0, InputEvent::Type::Press, {KeyKind::Char, 'a'});
  EXPECT_EQ(io.ReadKey(), KeyText::Char('a'));
  Add(7, InputEvent::Type::Press, {KeyKind::Char, 'b'});
  // Code 65 is A, put between two presses to show that the three keep their order.
  Add(7, InputEvent::Type::AltCode, {}, 65);
  Add(7, InputEvent::Type::Press, {KeyKind::Enter, 0});
  io.Pause(0);
  // The first event of period 7 ends the pause, but all three are queued before the game runs on.
  EXPECT_EQ(io.Now(), 7);
  EXPECT_EQ(io.ReadKey(), KeyText::Char('b'));
  EXPECT_EQ(io.ReadKey(), KeyText::Char('A'));
  EXPECT_EQ(io.ReadKey(), KeyText::Char(13));
  EXPECT_TRUE(io.ReadKey().Empty());
}

TEST_F(VirtualHostTest, HeldKeysComposeAltCodes) {
  const Key alt{KeyKind::Alt, 0};
  Add(10, InputEvent::Type::Down, alt);
  Add(11, InputEvent::Type::Down, {KeyKind::Keypad, 3});
  Add(12, InputEvent::Type::Up, {KeyKind::Keypad, 3});
  Add(12, InputEvent::Type::Press, {KeyKind::Keypad, 2});
  Add(13, InputEvent::Type::Press, {KeyKind::Keypad, 1});
  Add(20, InputEvent::Type::Up, alt);
  Add(30, InputEvent::Type::AltCode, {}, 0);  // no digits: a key-down, no key
  io.Pause(0);
  EXPECT_EQ(io.Now(), 10);  // Alt alone wakes the pause
  // The waiting carries the clock from 10 to 703, over all the events still to come; the digits 3,
  // 2, 1 make 321, and 321 - 256 = 65.
  io.PlayTone(30000, 21);   // waits past the release through to 30
  io.PlayTone(30000, 21);
  io.PlayTone(30000, 21);
  EXPECT_EQ(io.Now(), 703);                    // the first has one period left
  EXPECT_EQ(io.ReadKey(), KeyText::Char(65));  // 321 mod 256
  EXPECT_TRUE(io.ReadKey().Empty());
  // Alt, the three digits and the empty Alt code; releases do not count.
  EXPECT_EQ(keyboard.KeyDowns(), 5u);
}

TEST_F(VirtualHostTest, ToneWaitsIgnoreKeys) {
  io.PlayTone(440, 1);
  io.PlayTone(440, 1);
  // Falls inside the third tone's wait, which still runs to 33; the key stays queued for the read
  // after it.
  Add(5, InputEvent::Type::Press, {KeyKind::Char, 'k'});
  io.PlayTone(440, 1);
  EXPECT_EQ(io.Now(), 33);
  EXPECT_EQ(io.ReadKey(), KeyText::Char('k'));
  EXPECT_EQ(host.Tones().size(), 3u);
}

TEST_F(VirtualHostTest, CheckpointAtTheWaitsOwnPeriodFiresFirst) {
  // A checkpoint added for the period reached fires as the next wait begins.
  RecordCheckpoints();
  Add(40, InputEvent::Type::Press, kShift);
  io.Pause(0);
  // The clock is already at 40, so this one is due at once, while 41 is reached inside the pause.
  host.AddCheckpoint(40);
  host.AddCheckpoint(41);
  io.Pause(1);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{40, 41}));
}

}  // namespace
}  // namespace plonk

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hosts/virtual/virtual_host.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

// The virtual host, also noting the cuts and the end the platform reports.
class RecordingHost : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  void ToneCut(std::int64_t at) override { cuts.push_back(at); }
  void Ending(std::int64_t at) override { endedAt = at; }

  std::vector<std::int64_t> cuts;
  std::int64_t endedAt = -1;
};

class PlatformTiming : public ::testing::Test {
 protected:
  Keyboard keyboard;
  RecordingHost host{keyboard};
  Platform io{host, keyboard};

  void AddKey(std::int64_t period, Key key, InputEvent::Type type = InputEvent::Type::Press) {
    host.AddInput({period, type, key, 0});
  }
  // Moves the clock to period p through a Pause ended by Shift (which queues no key).
  void AdvanceTo(std::int64_t p) {
    AddKey(p, kShift);
    io.Pause(0);
    ASSERT_EQ(io.Now(), p);
  }

  static constexpr Key kShift{KeyKind::Shift, 0};
};

void ExpectTone(const ToneRecord& tone, std::int64_t queued, std::int64_t start,
                std::int32_t length, std::int32_t frequency) {
  EXPECT_EQ(tone.queued, queued);
  EXPECT_EQ(tone.start, start);
  EXPECT_EQ(tone.length, length);
  EXPECT_EQ(tone.frequency, frequency);
}

TEST_F(PlatformTiming, FirstTonesOfARunFromSilence) {
  io.PlayTone(400, 1);  // starts at the next period
  EXPECT_EQ(io.Now(), 0);
  io.PlayTone(500, 1);  // one may wait: returns at once
  EXPECT_EQ(io.Now(), 0);
  io.PlayTone(600, 1);  // waits until the first has one period left
  EXPECT_EQ(io.Now(), 33);
  io.PlayTone(700, 1);
  EXPECT_EQ(io.Now(), 66);
  ASSERT_EQ(host.Tones().size(), 4u);
  ExpectTone(host.Tones()[0], 0, 1, 33, 400);
  ExpectTone(host.Tones()[1], 0, 34, 33, 500);
  ExpectTone(host.Tones()[2], 33, 67, 33, 600);
  ExpectTone(host.Tones()[3], 66, 100, 33, 700);
}

TEST_F(PlatformTiming, SilentToneCalledAsOneJustBeganReturnsFivePeriodsLater) {
  AdvanceTo(100);
  io.PlayTone(30000, 0.2f);
  AdvanceTo(101);  // the tone has just begun, none is waiting
  io.PlayTone(30000, 0.2f);
  EXPECT_EQ(io.Now(), 106);
  ASSERT_EQ(host.Tones().size(), 2u);
  ExpectTone(host.Tones()[0], 100, 101, 6, 30000);
  ExpectTone(host.Tones()[1], 106, 107, 6, 30000);
}

TEST_F(PlatformTiming, NextToneFollowsWithoutAGap) {
  AdvanceTo(10);
  io.PlayTone(400, 1);
  AdvanceTo(11);
  io.PlayTone(500, 1);
  EXPECT_EQ(io.Now(), 43);  // 32 periods after the call
  ASSERT_EQ(host.Tones().size(), 2u);
  ExpectTone(host.Tones()[1], 43, 44, 33, 500);  // then sounds 33 periods after returning
  EXPECT_EQ(host.Tones()[0].End(), host.Tones()[1].start);
}

TEST_F(PlatformTiming, TooShortToneQueuesNothingAndNeverWaits) {
  io.PlayTone(440, 1);
  io.PlayTone(440, 1);
  io.PlayTone(440, 0.01f);
  io.PlayTone(440, 1.0 / 44);
  EXPECT_EQ(io.Now(), 0);
  EXPECT_EQ(host.Tones().size(), 2u);
  EXPECT_TRUE(host.cuts.empty());
}

TEST_F(PlatformTiming, ZeroDurationCutsPlaybackWithoutWaiting) {
  io.PlayTone(440, 5);
  io.PlayTone(440, 5);
  AdvanceTo(50);
  io.PlayTone(440, 0);
  EXPECT_EQ(io.Now(), 50);
  EXPECT_EQ(host.cuts, std::vector<std::int64_t>{50});
  EXPECT_EQ(io.GetSpeaker().SoundingAt(50), nullptr);
  EXPECT_EQ(io.GetSpeaker().WaitingAt(50), 0u);
  io.PlayTone(440, 1);  // as from silence
  EXPECT_EQ(io.Now(), 50);
  EXPECT_EQ(host.Tones().back().start, 51);
  EXPECT_EQ(host.Tones().size(), 3u);  // the cut tones are still listed as queued
}

TEST_F(PlatformTiming, ProgrammingErrorsAreIllegalFunctionCalls) {
  const auto expectIllegal = [](auto call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), "Illegal function call");
    }
  };
  expectIllegal([&] { io.PlayTone(36, 1); });
  expectIllegal([&] { io.PlayTone(-5, 1); });
  expectIllegal([&] { io.PlayTone(440, -1); });
  expectIllegal([&] { io.PlayTone(440, 65536); });
  expectIllegal([&] { io.PlayTone(20, 0); });  // checked before the zero-length cut
  expectIllegal([&] { io.Pause(-1); });
  EXPECT_EQ(io.Now(), 0);
  EXPECT_TRUE(host.Tones().empty());
  EXPECT_TRUE(host.cuts.empty());
}

TEST_F(PlatformTiming, PauseEndsOnATickBoundary) {
  struct Case {
    std::int32_t seconds;
    std::int64_t ticks;
  };
  // T = 18 n + the nearest integer to n / 5.
  const Case cases[] = {{1, 18},  {2, 36},  {3, 55},   {5, 91},
                        {7, 127}, {8, 146}, {15, 273}, {100, 1820}};
  std::int64_t tick = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    io.Pause(c.seconds);
    tick += c.ticks;
    EXPECT_EQ(io.Now(), 32 * tick);
  }
}

TEST_F(PlatformTiming, PauseFromMidTickCountsFromThatTick) {
  AdvanceTo(100);  // 4 periods into tick 3
  io.Pause(15);
  EXPECT_EQ(io.Now(), 32 * (3 + 273));
  AdvanceTo(32 * 300 + 31);  // the last period of tick 300
  io.Pause(1);
  EXPECT_EQ(io.Now(), 32 * (300 + 18));
}

TEST_F(PlatformTiming, KeyEndsAPauseAndStaysQueued) {
  AddKey(200, Key{KeyKind::Left, 0});
  io.Pause(1);
  EXPECT_EQ(io.Now(), 200);
  EXPECT_EQ(io.ReadKey(), KeyText::Extended(scan::kLeft));
  EXPECT_TRUE(io.ReadKey().Empty());
}

TEST_F(PlatformTiming, ShiftEndsAPauseAndQueuesNothing) {
  AddKey(300, kShift);
  io.Pause(0);
  EXPECT_EQ(io.Now(), 300);
  EXPECT_EQ(keyboard.Waiting(), 0u);
}

TEST_F(PlatformTiming, AltCodeEndsAPauseOnceAndQueuesItsKey) {
  host.AddInput({300, InputEvent::Type::AltCode, {}, 250});
  AddKey(301, Key{KeyKind::Char, 'z'});
  io.Pause(0);
  EXPECT_EQ(io.Now(), 300);
  io.Pause(0);
  EXPECT_EQ(io.Now(), 301);
  EXPECT_EQ(io.ReadKey(), KeyText::Char(250));
  EXPECT_EQ(io.ReadKey(), KeyText::Char('z'));
}

TEST_F(PlatformTiming, KeysBeforeTheCallAndReleasesDoNotEndAPause) {
  AddKey(0, Key{KeyKind::Char, 'a'});  // waiting in the queue when the pause begins
  AddKey(0, kShift, InputEvent::Type::Down);
  AddKey(100, kShift, InputEvent::Type::Up);
  io.Pause(1);
  EXPECT_EQ(io.Now(), 32 * 18);
  EXPECT_EQ(io.ReadKey(), KeyText::Char('a'));

  // A key-down at the call's own period came before the call.
  AddKey(1000, kShift);
  AddKey(1000, Key{KeyKind::Char, 'b'});
  io.Pause(0);
  ASSERT_EQ(io.Now(), 1000);
  io.Pause(1);
  EXPECT_EQ(io.Now(), 32 * (31 + 18));
  EXPECT_EQ(io.ReadKey(), KeyText::Char('b'));
}

TEST_F(PlatformTiming, TonesAndPausesShareTheClock) {
  io.PlayTone(440, 1);
  io.PlayTone(440, 1);
  AddKey(10, kShift);
  io.Pause(1);  // ended by the key while the tones play on
  EXPECT_EQ(io.Now(), 10);
  io.PlayTone(440, 1);
  EXPECT_EQ(io.Now(), 33);
  io.Pause(1);
  EXPECT_EQ(io.Now(), 32 * (1 + 18));
  io.PlayTone(440, 1);  // playback stopped long ago
  EXPECT_EQ(io.Now(), 32 * 19);
  EXPECT_EQ(host.Tones().back().start, 32 * 19 + 1);
}

TEST_F(PlatformTiming, ReadClockCountsHundredthsFromTheStartTime) {
  EXPECT_EQ(io.ReadClock(), 43200.0f);  // 12:00:00.00 by default
  AdvanceTo(5);                         // 0.86 hundredths
  EXPECT_EQ(io.ReadClock(), 43200.0f);
  AdvanceTo(6);  // 1.03 hundredths
  EXPECT_EQ(io.ReadClock(), 43200.01f);
  AdvanceTo(1193182);  // 2048 seconds
  EXPECT_EQ(io.ReadClock(), 45248.0f);
  AdvanceTo(1193182LL * 1000000000 + 12345);  // ages later: still exact
  EXPECT_EQ(io.ReadClock(), 17621.18f);
}

TEST(ReadClock, WrapsAtMidnight) {
  Keyboard keyboard;
  VirtualHost host{keyboard, 8639990};  // 23:59:59.90
  Platform io{host, keyboard};
  EXPECT_EQ(io.ReadClock(), 86399.9f);
  host.AddInput({58, InputEvent::Type::Press, {KeyKind::Shift, 0}, 0});
  host.AddInput({59, InputEvent::Type::Press, {KeyKind::Shift, 0}, 0});
  io.Pause(0);
  EXPECT_EQ(io.ReadClock(), 86399.99f);  // 9.96 hundredths on
  io.Pause(0);
  EXPECT_EQ(io.ReadClock(), 0.0f);  // 10.13 hundredths on
}

TEST_F(PlatformTiming, EndProgramCutsTheToneAndThrows) {
  io.PlayTone(440, 5);
  io.PlayTone(440, 5);
  AdvanceTo(40);
  EXPECT_THROW(io.EndProgram(), ProgramEnded);
  EXPECT_EQ(host.cuts, std::vector<std::int64_t>{40});
  EXPECT_EQ(host.endedAt, 40);
  EXPECT_EQ(io.GetSpeaker().SoundingAt(40), nullptr);
  EXPECT_EQ(io.GetSpeaker().WaitingAt(40), 0u);
}

}  // namespace
}  // namespace plonk

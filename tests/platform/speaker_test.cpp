#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/errors.hpp"
#include "platform/speaker.hpp"

namespace plonk {
namespace {

TEST(ToneLength, DurationsTheGameUses) {
  struct Case {
    float ticks;  // the game passes singles
    std::int32_t periods;
  };
  const Case cases[] = {{0.05f, 1}, {0.1f, 3},  {0.2f, 6}, {0.5f, 16}, {1, 33},
                        {2, 66},    {2.5f, 82}, {3, 99},   {4, 132},   {5, 165},
                        {6, 198},   {8, 264},   {9, 297},  {21, 693},  {30, 990}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(Speaker::ToneLength(440, c.ticks), c.periods);
    EXPECT_EQ(Speaker::ToneLength(30000, c.ticks), c.periods);
  }
}

TEST(ToneLength, RoundsTiesToEvenAndCaps) {
  struct Case {
    double ticks;
    std::int32_t periods;
  };
  const Case cases[] = {
      {0.0, 0},      {0.01, 0},       {1.0 / 44, 0},  // k = 0.5 rounds to 0: nothing queued
      {3.0 / 44, 3}, {5.0 / 44, 3},   {7.0 / 44, 6},  // k = 1.5, 2.5, 3.5
      {1000, 33000}, {1985.9, 65535},                 // N = floor(1.5 k) capped
      {3000, 65535}, {65535, 65535},  {65535.4, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(Speaker::ToneLength(440, c.ticks), c.periods);
  }
}

TEST(ToneLength, BadArgumentsAreIllegalFunctionCalls) {
  struct Case {
    int frequency;
    double ticks;
  };
  const Case cases[] = {{1, 1},
                        {36, 1},
                        {-1, 1},
                        {-30000, 1},
                        {32768, 1},
                        {440, -0.5},
                        {440, -1e-9},
                        {440, 65535.5},
                        {440, 1e9},
                        {440, std::numeric_limits<double>::infinity()},
                        {440, std::numeric_limits<double>::quiet_NaN()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frequency << " Hz, " << c.ticks << " ticks");
    try {
      Speaker::ToneLength(c.frequency, c.ticks);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), "Illegal function call");
    }
  }
  // The edges that are allowed.
  EXPECT_EQ(Speaker::ToneLength(0, 1), 33);
  EXPECT_EQ(Speaker::ToneLength(37, 1), 33);
  EXPECT_EQ(Speaker::ToneLength(32767, 1), 33);
  EXPECT_EQ(Speaker::ToneLength(440, 0), 0);
}

TEST(ToneSound, SilenceAndPitch) {
  EXPECT_TRUE(IsSilent(0));
  EXPECT_TRUE(IsSilent(kSilentFrom));
  EXPECT_TRUE(IsSilent(30000));
  EXPECT_FALSE(IsSilent(37));
  EXPECT_FALSE(IsSilent(9999));
  EXPECT_FALSE(IsSilent(kSilentFrom - 1));
  EXPECT_EQ(ToneDivisor(440), 2711);
  EXPECT_EQ(ToneDivisor(37), 32248);
  EXPECT_EQ(ToneDivisor(32767), 36);
  EXPECT_NEAR(SoundingFrequency(440), 440.126, 0.001);
  EXPECT_DOUBLE_EQ(SoundingFrequency(1000), 1193182.0 / 1193);
}

// The queue state machine on its own; Platform-level timing is in platform_timing_test.
TEST(Speaker, ToneFollowsToneAndTheQueueOpensNearTheEnd) {
  Speaker speaker;
  EXPECT_EQ(speaker.QueueOpensAt(0), 0);
  const ToneRecord first = speaker.Queue(0, 400, 33);
  EXPECT_EQ(first.start, 1);  // stopped playback starts at the next period
  EXPECT_EQ(first.queued, 0);
  EXPECT_EQ(speaker.QueueOpensAt(0), 0);  // one waiting is allowed
  const ToneRecord second = speaker.Queue(0, 500, 6);
  EXPECT_EQ(second.start, 34);
  EXPECT_EQ(speaker.WaitingAt(0), 2u);
  EXPECT_EQ(speaker.SoundingAt(0), nullptr);
  EXPECT_EQ(speaker.QueueOpensAt(0), 33);  // the first has one period left
  EXPECT_EQ(speaker.QueueOpensAt(20), 33);
  EXPECT_EQ(speaker.SoundingAt(33)->frequency, 400);
  EXPECT_EQ(speaker.SoundingAt(34)->frequency, 500);
  EXPECT_EQ(speaker.WaitingAt(33), 1u);

  const ToneRecord third = speaker.Queue(33, 0, 6);
  EXPECT_EQ(third.start, 40);
  EXPECT_EQ(speaker.PlaybackEnd(), 46);
  EXPECT_EQ(speaker.QueueOpensAt(33), 39);  // the second must start and nearly end
  EXPECT_EQ(speaker.QueueOpensAt(46), 46);

  // After playback has stopped, a new tone again starts one period after it is queued.
  const ToneRecord late = speaker.Queue(100, 440, 3);
  EXPECT_EQ(late.start, 101);
  EXPECT_EQ(speaker.WaitingAt(100), 1u);
  EXPECT_EQ(speaker.SoundingAt(45), nullptr);  // ended tones are gone
}

TEST(Speaker, SilenceCutsTheSoundingToneAndEmptiesTheQueue) {
  Speaker speaker;
  speaker.Queue(0, 440, 33);
  speaker.Queue(0, 440, 33);
  speaker.Silence(10);
  EXPECT_EQ(speaker.SoundingAt(10), nullptr);
  EXPECT_EQ(speaker.WaitingAt(10), 0u);
  EXPECT_EQ(speaker.PlaybackEnd(), 10);
  EXPECT_EQ(speaker.QueueOpensAt(10), 10);
  EXPECT_EQ(speaker.Queue(10, 440, 6).start, 11);
}

TEST(Speaker, KeepsOnlyAFewTonesWhenQueuedAsOpened) {
  // Queueing each tone at the period the queue opens never holds more than three.
  Speaker speaker;
  std::int64_t now = 0;
  std::int64_t expectedStart = 1;
  for (int i = 0; i < 1000; ++i) {
    now = speaker.QueueOpensAt(now);
    const ToneRecord tone = speaker.Queue(now, 30000, 6);
    EXPECT_EQ(tone.start, expectedStart);
    expectedStart = tone.End();
    EXPECT_LE(speaker.WaitingAt(now), 2u);
  }
  EXPECT_EQ(now, 1 + 998 * 6 - 1);  // the 1000th waits for the 998th to nearly end
}

}  // namespace
}  // namespace plonk

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sound_length.hpp"
#include "script/limits.hpp"

namespace plonk {
namespace {

struct LimitCase {
  const char* text;
  std::int64_t line;    // 0: within every limit
  const char* message;  // after "script line N: "
};

class ScriptLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ScriptLimits, TheLinePastALimitIsNamed) {
  const LimitCase& c = GetParam();
  const auto passed = PassedLimit(ParseScript(c.text));
  if (c.line == 0) {
    EXPECT_FALSE(passed.has_value()) << c.text << ": " << passed->what();
    return;
  }
  ASSERT_TRUE(passed.has_value()) << c.text;
  EXPECT_EQ(passed->Line(), c.line);
  EXPECT_EQ(std::string(passed->what()), "script line " + std::to_string(c.line) + ": " + c.message);
}

// 1000 hours of game end at period 2097390234; a WAV holds 2147483629 samples, at 8000 a second
// periods 0..156392748 and at 192000 0..6516363; a million film frames reach period 11652166.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLimits,
    ::testing::Values(
        LimitCase{"", 0, ""},
        LimitCase{"2097390234 stop\n", 0, ""},
        LimitCase{"2097390235 stop\n", 1,
                  "the run would end at period 2097390235, longer than the 1000 hours of game a "
                  "run may last (period 2097390234)"},
        // Without a stop the last event ends the run; after a stop nothing is reached.
        LimitCase{"0 key a\n2097390235 key b\n", 2,
                  "the run would end at period 2097390235, longer than the 1000 hours of game a "
                  "run may last (period 2097390234)"},
        LimitCase{"5 stop\n1000000000000 key a\n", 0, ""},
        LimitCase{"sound 8000\n156392748 stop\n", 0, ""},
        LimitCase{"sound 8000\n0 key a\n156392749 stop\n", 3,
                  "the run would end at period 156392749, too long for sound.wav at 8000 a "
                  "second: a WAV file holds 4 GiB, up to period 156392748"},
        LimitCase{"sound 192000\n6516363 stop\n", 0, ""},
        LimitCase{"sound 192000\n6516364 key a\n", 2,
                  "the run would end at period 6516364, too long for sound.wav at 192000 a "
                  "second: a WAV file holds 4 GiB, up to period 6516363"},
        LimitCase{"0 film a\n11652166 stop\n", 0, ""},
        LimitCase{"0 film a\n11652167 stop\n", 1,
                  "the films would hold 1000001 frames with this one, more than the 1000000 a "
                  "run may have"},
        // Films count to their cut, or to the run's end; one after the end is never reached.
        LimitCase{"0 film a\n100 cut a\n100 film a\n11652162 stop\n12000000 film b\n", 0, ""},
        LimitCase{"0 film a\n100 cut a\n100 film a\n11652163 stop\n", 3,
                  "the films would hold 1000001 frames with this one, more than the 1000000 a "
                  "run may have"},
        LimitCase{"0 film a\n1 film b\n5826082 stop\n", 0, ""},
        LimitCase{"0 film a\n1 film b\n5826083 stop\n", 2,
                  "the films would hold 1000001 frames with this one, more than the 1000000 a "
                  "run may have"}));

TEST(ScriptLimits, CheckLimitsThrowsTheSameError) {
  EXPECT_NO_THROW(CheckLimits(ParseScript("1 film a\n50 stop\n")));
  try {
    CheckLimits(ParseScript("# far\n\n3000000000 stop\n"));
    FAIL() << "a run of 1430 hours was taken";
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.Line(), 3);
  }
}

TEST(ScriptLimits, TheLastWavPeriodIsTheLastThatFits) {
  for (const int rate : {kMinSoundRate, 11025, 22050, 44100, 48000, kMaxSoundRate}) {
    const std::int64_t last = LastWavPeriod(rate);
    EXPECT_LE(SoundSamples(last, rate), kMaxWavSamples) << rate;
    EXPECT_GT(SoundSamples(last + 1, rate), kMaxWavSamples) << rate;
  }
}

}  // namespace
}  // namespace plonk

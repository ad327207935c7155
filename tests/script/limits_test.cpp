#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sound_length.hpp"
#include "script/limits.hpp"

namespace plonk {
namespace {

struct LimitCase {
  const char* text;
  std::int64_t line;             // 0: within every limit
  const char* message;           // after "script line N: "
  std::int64_t gameEndsAt = -1;  // the game's EndProgram, before the script's end (-1: none)
};

// The limits of a run as the runner applies them: the length, then the outputs at the run's end.
std::optional<ScriptError> Passed(const LimitCase& c) {
  const Script script = ParseScript(c.text);
  if (auto passed = PassedLength(script)) return passed;
  const RunEnding ending =
      c.gameEndsAt < 0 ? RunEnding{EndPeriod(script), false} : RunEnding{c.gameEndsAt, true};
  return PassedOutputs(script, ending);
}

class ScriptLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ScriptLimits, TheLinePastALimitIsNamed) {
  const LimitCase& c = GetParam();
  const auto passed = Passed(c);
  if (c.line == 0) {
    EXPECT_FALSE(passed.has_value()) << c.text << ": " << passed->what();
    return;
  }
  ASSERT_TRUE(passed.has_value()) << c.text;
  EXPECT_EQ(passed->Line(), c.line);
  EXPECT_EQ(std::string(passed->what()),
            "script line " + std::to_string(c.line) + ": " + c.message);
}

// 1000 hours of game end at period 2097390234; a WAV holds 2147483629 samples, at 8000 a second
// periods 0..156392748 and at 192000 0..6516363; a million film frames reach period 11652166.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLimits,
    ::testing::Values(
        LimitCase{"", 0, ""}, LimitCase{"2097390234 stop\n", 0, ""},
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
        LimitCase{
            "0 film a\n11652167 stop\n", 1,
            "the films and videos would hold 1000001 frames with this one, more than the 1000000 a "
            "run may have"},
        // Films count to their cut, or to the run's end; one after the end is never reached.
        LimitCase{"0 film a\n100 cut a\n100 film a\n11652162 stop\n12000000 film b\n", 0, ""},
        LimitCase{
            "0 film a\n100 cut a\n100 film a\n11652163 stop\n", 3,
            "the films and videos would hold 1000001 frames with this one, more than the 1000000 a "
            "run may have"},
        LimitCase{"0 film a\n1 film b\n5826082 stop\n", 0, ""},
        LimitCase{
            "0 film a\n1 film b\n5826083 stop\n", 2,
            "the films and videos would hold 1000001 frames with this one, more than the 1000000 a "
            "run may have"},
        // A game that ends by itself sooner: its own end counts, and the films hold the
        // periods before it. Past the WAV's size then, the sound line is the one to change.
        LimitCase{"sound 8000\n0 film a\n100000000 stop\n", 0, "", 175648},
        LimitCase{"0 film a\n100000000 stop\n", 0, "", 11652167},
        LimitCase{
            "0 film a\n100000000 stop\n", 1,
            "the films and videos would hold 1000001 frames with this one, more than the 1000000 a "
            "run may have",
            11652168},
        LimitCase{"sound 8000\n0 key a\n2000000000 stop\n", 1,
                  "the run would end at period 156392749, too long for sound.wav at 8000 a "
                  "second: a WAV file holds 4 GiB, up to period 156392748",
                  156392749}));

TEST(ScriptLimits, TheLastWavPeriodIsTheLastThatFits) {
  for (const int rate : {kMinSoundRate, 11025, 22050, 44100, 48000, kMaxSoundRate}) {
    const std::int64_t last = LastWavPeriod(rate);
    EXPECT_LE(SoundSamples(last, rate), kMaxWavSamples) << rate;
    EXPECT_GT(SoundSamples(last + 1, rate), kMaxWavSamples) << rate;
  }
}

}  // namespace
}  // namespace plonk

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/png_writer.hpp"
#include "media/wav_writer.hpp"
#include "replay/json_writer.hpp"
#include "replay/runner.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

// RunReplay with small bodies in place of the program, each in a fresh output directory.
class ReplayRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("plonk-replay-run-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ReplayResult Run(const char* script, const GameEntry& body) {
    return RunReplay(ParseScript(script), dir_, body);
  }
  std::string Read(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool Has(const char* name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
};

// Plays a silent tone of one tick (33 periods) for ever: a program that never ends by itself.
void Hum(Game& g) {
  for (;;)
    g.io.PlayTone(30000, 1);
}

// Past a limit at the script's end, the game is first played with no output, as far as the
// limit: one that ends by itself in time runs, one that does not is refused.
TEST(ReplayLimits, AGameThatEndsByItselfIsHeldToItsOwnEnd) {
  // A WAV at 192000 a second holds periods 0..6516363; Pause(n) waits 32 * (18n + n/5) periods.
  const Script script = ParseScript("sound 192000\n0 key a\n7000000 stop\n");
  const auto endsAfter = [](std::int32_t seconds) {
    return [seconds](Game& g) {
      g.io.Pause(seconds);
      g.io.EndProgram();
    };
  };
  EXPECT_NO_THROW(CheckRunLimits(script, endsAfter(10000)));  // ends at 5824000
  const auto lineOf = [&](const GameEntry& body) -> std::int64_t {
    try {
      CheckRunLimits(script, body);
    } catch (const ScriptError& error) {
      return error.Line();
    }
    return 0;
  };
  // Still going where the WAV is full (6516364): refused at the script's end, as the title is.
  EXPECT_EQ(lineOf(endsAfter(12000)), 3);  // would end at 6988800
  EXPECT_EQ(lineOf(Hum), 3);
  EXPECT_NO_THROW(CheckRunLimits(script, [](Game& g) {
    g.io.Pause(10000);
    g.io.PlayTone(5, 1);  // a fatal error ends the game in time too
  }));
}

TEST_F(ReplayRun, FatalErrorEndsTheRunWithItsMessageAndTheTonesSoFar) {
  const ReplayResult result = Run("sound 8000\n100 shot never\n", [](Game& g) {
    g.io.PlayTone(440, 1);
    g.io.PlayTone(440, 1);
    g.io.PlayTone(440, 1);  // waits until period 33, when the first tone has one period left
    g.io.PlayTone(5, 1);    // below 37 Hz: a programming error
  });
  EXPECT_EQ(result.end, ReplayResult::End::Error);
  EXPECT_EQ(result.period, 33);
  EXPECT_EQ(Summary(result), "error at 33: Illegal function call");
  EXPECT_EQ(ExitStatus(result), 3);
  // Each line holds the period of the call, the first period of the tone, its length in periods
  // and its frequency. The second tone starts at 1 + 33 = 34 and the third at 67; the refused one
  // leaves no line.
  EXPECT_EQ(Read("tones.txt"), "0 1 33 440\n0 34 33 440\n33 67 33 440\n");
  // The sound covers the run up to 33 at the script's rate of 8000, though the tones listed reach
  // further.
  EXPECT_EQ(Read("sound.wav").size(), 44 + 2 * SoundSamples(33, 8000));
  EXPECT_FALSE(Has("never.png"));
}

TEST_F(ReplayRun, EndProgramEndsInsideItsPeriodBeforeThatPeriodsShots) {
  // The body runs before the script's shots of the same period, so ending at 33 leaves both late
  // files unwritten and the stop at 40 unreached.
  const ReplayResult result =
      Run("10 shot early\n33 shot late\n33 state late\n40 shot later\n40 stop\n", [](Game& g) {
        for (int i = 0; i < 3; ++i)
          g.io.PlayTone(440, 1);
        g.io.EndProgram();  // at period 33
      });
  EXPECT_EQ(result.end, ReplayResult::End::Ended);
  EXPECT_EQ(Summary(result), "ended at 33");
  EXPECT_EQ(ExitStatus(result), 0);
  EXPECT_TRUE(Has("early.png"));
  EXPECT_FALSE(Has("late.png"));
  EXPECT_FALSE(Has("late.json"));
  EXPECT_FALSE(Has("later.png"));
  EXPECT_EQ(Read("tones.txt"), "0 1 33 440\n0 34 33 440\n33 67 33 440\n");
}

TEST_F(ReplayRun, StopComesAfterEveryShotOfItsPeriodAndNothingLaterRuns) {
  // The stop stands first in the script, yet the shot and the state of period 5 are still taken:
  // its place among the lines of that period does not matter.
  const ReplayResult result = Run("5 stop\n5 shot after\n5 state after\n9 shot never\n", Hum);
  EXPECT_EQ(result.end, ReplayResult::End::Stopped);
  EXPECT_EQ(Summary(result), "stopped at 5");
  EXPECT_TRUE(Has("after.png"));
  EXPECT_TRUE(Has("after.json"));
  EXPECT_FALSE(Has("never.png"));
  EXPECT_EQ(Read("tones.txt"), "0 1 33 30000\n0 34 33 30000\n");
}

TEST_F(ReplayRun, WithoutStopTheLastEventEndsTheRunAndWithoutEventsPeriodZero) {
  EXPECT_EQ(Summary(Run("3 key a\n50 shot s\n", Hum)), "stopped at 50");
  EXPECT_TRUE(Has("s.png"));
  EXPECT_EQ(Summary(Run("3 key a\n70 key b\n", Hum)), "stopped at 70");
  EXPECT_EQ(Summary(Run("# nothing\n", Hum)), "stopped at 0");
  // The runs share one directory. The run to 70 queued tones at 33 and 66 as well, so two lines
  // show that the last run wrote the file anew.
  EXPECT_EQ(Read("tones.txt"), "0 1 33 30000\n0 34 33 30000\n");
}

TEST_F(ReplayRun, ShotsAndStatesShowEverythingTheGameDidAtTheirPeriod) {
  // The first pause ends by itself at 18 ticks (576); the key at 1000 ends the second early.
  const ReplayResult result =
      Run("0 shot a\n0 state a\n576 shot b\n576 state b\n1000 key x\n1000 shot c\n1000 state c\n"
          "1200 stop\n",
          [](Game& g) {
            g.io.OpenScreen();
            g.io.PlotPixel(0, 0, 4);
            g.state.lives = 2;
            g.io.Pause(1);
            g.io.PlotPixel(1, 0, 5);
            g.state.lives = 1;
            g.io.Pause(1);
            g.io.PlotPixel(2, 0, 6);
            // The key that ended the pause is still there to be read, which is why the expected
            // state below holds x.
            g.state.key = g.io.ReadKey();
            g.io.Pause(0);
          });
  EXPECT_EQ(Summary(result), "stopped at 1200");

  const auto png = [](const Screen& s) {
    const auto bytes = EncodePng(s.Image());
    return std::string(bytes.begin(), bytes.end());
  };
  // A second screen and state follow the body's steps by hand and have to change in the same
  // order, since each comparison is of whole files.
  Screen screen;
  screen.OpenScreen();
  GameState state;
  screen.PlotPixel(0, 0, 4);
  state.lives = 2;
  EXPECT_EQ(Read("a.png"), png(screen));
  EXPECT_EQ(Read("a.json"), GameStateJson(state));
  screen.PlotPixel(1, 0, 5);
  state.lives = 1;
  EXPECT_EQ(Read("b.png"), png(screen));
  EXPECT_EQ(Read("b.json"), GameStateJson(state));
  screen.PlotPixel(2, 0, 6);
  state.key = KeyText::Char('x');
  EXPECT_EQ(Read("c.png"), png(screen));
  EXPECT_EQ(Read("c.json"), GameStateJson(state));
}

TEST_F(ReplayRun, SoundCoversTheRunAndStopsWhereEndProgramCutsIt) {
  const GameEntry body = [](Game& g) {
    g.io.PlayTone(1000, 30);  // 990 periods from 1
    g.io.Pause(1);            // ends at 576
    g.io.EndProgram();
  };
  const ReplayResult result = Run("sound 48000\n2000 stop\n", body);
  EXPECT_EQ(Summary(result), "ended at 576");
  const std::string wav = Read("sound.wav");
  const std::uint64_t samples = SoundSamples(576, 48000);
  ASSERT_EQ(wav.size(), 44 + 2 * samples);
  // The tone sounds up to the end of the file.
  int loud = 0;
  // 200 samples at 48000 a second hold about four cycles of 1000 Hz, so the largest value among
  // them meets a peak wherever the wave stands.
  for (std::uint64_t i = samples - 200; i < samples; ++i) {
    // Samples are stored low byte first. Without the unsigned casts a low byte above 127 could be
    // sign-extended and spoil the high byte.
    const auto lo = static_cast<unsigned char>(wav[44 + 2 * i]);
    const auto hi = static_cast<unsigned char>(wav[45 + 2 * i]);
    loud = std::max(loud, std::abs(int{static_cast<std::int16_t>(lo | (hi << 8))}));
  }
  EXPECT_GT(loud, 3000);
  EXPECT_EQ(Read("tones.txt"), "0 1 990 1000\n");
}

TEST_F(ReplayRun, AZeroLengthToneSilencesTheSpeakerAfterItsPeriod) {
  const GameEntry body = [](Game& g) {
    g.io.PlayTone(1000, 30);  // 990 periods from 1
    g.io.PlayTone(1000, 30);  // waiting behind it
    g.io.Pause(1);            // ends at 576
    g.io.PlayTone(1000, 0);   // cuts the first and drops the second
    g.io.Pause(1);            // ends at 1152
    g.io.EndProgram();
  };
  EXPECT_EQ(Summary(Run("sound 48000\n2000 stop\n", body)), "ended at 1152");
  // tones.txt lists what was queued, cut or not.
  EXPECT_EQ(Read("tones.txt"), "0 1 990 1000\n0 991 990 1000\n");
  const std::string wav = Read("sound.wav");
  const std::uint64_t samples = SoundSamples(1152, 48000);
  ASSERT_EQ(wav.size(), 44 + 2 * samples);
  const auto sample = [&](std::uint64_t i) {
    const auto lo = static_cast<unsigned char>(wav[44 + 2 * i]);
    const auto hi = static_cast<unsigned char>(wav[45 + 2 * i]);
    return static_cast<std::int16_t>(lo | (hi << 8));
  };
  // Heard through period 576, that is up to sample round(577 * 2048 * 48000 / 1193182) = 47538;
  // after the step's ringing, silence to the end.
  int loud = 0;
  for (std::uint64_t i = 47538 - 400; i < 47538; ++i)
    loud = std::max(loud, std::abs(int{sample(i)}));
  EXPECT_GT(loud, 3000);
  // The second tone would have started at 991, well before the end at 1152, so silence to the last
  // sample shows that it was dropped along with the first.
  for (std::uint64_t i = 47538 + 128; i < samples; ++i)
    ASSERT_EQ(sample(i), 0) << i;
}

}  // namespace
}  // namespace plonk

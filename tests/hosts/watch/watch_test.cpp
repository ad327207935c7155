// The watch core on a clock of the test's own: the game thread's sleeps move the clock on to
// the next thing the test does, so every run is exact and takes no real time.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "hosts/virtual/script_input.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "hosts/watch/watch.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

constexpr std::int64_t kMs = 1'000'000;

std::string ReadScriptFile(const std::string& name) {
  std::ifstream in(std::string(PLONK_SCRIPTS_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The runner's picture at period: the script's keys on the virtual clock, the screen once the
// game is done with period (or where it ended, at endedAt).
struct RunnerRun {
  Screen::Pixels pixels{};
  std::int64_t endedAt = -1;
};
RunnerRun RunTheRunner(const std::string& text, std::int64_t period) {
  const Script script = ParseScript(text);
  Keyboard keyboard;
  VirtualHost host(keyboard, script.startHundredths);
  for (const ScriptEvent& event : script.events) {
    if (event.period > period) break;
    if (const auto input = InputOf(event)) host.AddInput(*input);
  }
  host.AddCheckpoint(period);
  Platform platform(host, keyboard);
  RunnerRun run;
  host.SetCheckpointCallback([&](std::int64_t p) {
    run.pixels = platform.GetScreen().Image();
    throw RunStopped{p};
  });
  try {
    Game game(platform);
    StartProgram(game);
  } catch (const RunStopped&) {
  } catch (const ProgramEnded&) {
    run.pixels = platform.GetScreen().Image();
    run.endedAt = platform.Now();
  }
  return run;
}
Screen::Pixels RunnerPicture(const std::string& text, std::int64_t period) {
  return RunTheRunner(text, period).pixels;
}

// A live host that only notes where the game went on and ends it there.
class EndingLiveHost : public Host {
 public:
  std::int64_t Wait(std::int64_t now, std::int64_t, bool) override {
    firstWait = now;
    throw ProgramEnded{};
  }
  std::int32_t StartHundredths() const override { return 0; }
  std::int64_t firstWait = -1;
};

// The test's clock: things to do at instants, run as the game's sleeps reach them.
class TestSurroundings : public WatchSurroundings {
 public:
  std::int64_t NowNanos() override { return now; }
  void SleepUntil(std::int64_t until) override {
    if (woken) {
      woken = false;
      return;
    }
    if (steps.empty() || steps.begin()->first > until) {
      if (until == kForever) {
        watch->Quit();  // nothing left to do
        return;
      }
      now = until;
      return;
    }
    const auto step = steps.begin();
    now = std::max(now, step->first);
    const std::function<void()> action = step->second;
    steps.erase(step);
    action();
    woken = false;
  }
  void WakeWatch() override { woken = true; }
  void Show(const Screen& screen) override { shown = screen.Image(); }
  void ToneQueued(const ToneRecord& tone) override { tones.push_back(tone); }
  void ToneCut(std::int64_t) override {}
  void Restarted() override {
    ++restarts;
    tones.clear();
  }
  Host& TakeOver(std::int64_t at) override {
    takenOverAt = at;
    return live;
  }

  void At(std::int64_t nanos, std::function<void()> action) {
    steps.emplace(nanos, std::move(action));  // in order of adding at one instant
  }

  Watch* watch = nullptr;
  std::int64_t now = 0;
  bool woken = false;
  std::multimap<std::int64_t, std::function<void()>> steps;
  Screen::Pixels shown{};
  std::vector<ToneRecord> tones;
  int restarts = 0;
  std::int64_t takenOverAt = -1;
  EndingLiveHost live;
};

class WatchTest : public ::testing::Test {
 protected:
  void Start(const std::string& text) {
    this->text = text;
    watch = std::make_unique<Watch>(ReadWatchScript(text), surroundings);
    surroundings.watch = watch.get();
  }
  void Run() {
    Keyboard keyboard;
    watch->Run(keyboard, [](Platform& platform) {
      Game game(platform);
      StartProgram(game);
    });
  }
  // At the instant: the view's period, and that the picture is the runner's there.
  void ExpectRunnerPictureAt(std::int64_t nanos, std::vector<std::int64_t>& periods) {
    surroundings.At(nanos, [this, &periods] {
      const WatchView view = watch->View();
      periods.push_back(view.period);
      EXPECT_FALSE(view.seeking);
      EXPECT_TRUE(surroundings.shown == RunnerPicture(text, view.period))
          << "the picture at period " << view.period;
    });
  }
  void Press(std::int64_t nanos, WatchControl control) {
    surroundings.At(nanos, [this, control] { watch->Control(control); });
  }

  TestSurroundings surroundings;
  std::unique_ptr<Watch> watch;
  std::string text;
};

TEST_F(WatchTest, SeeksForwardsAndBackAcrossStagesShowTheRunnersPictures) {
  Start(ReadScriptFile("autoplay_game.txt"));
  std::vector<std::int64_t> periods;
  Press(2000 * kMs, WatchControl::PauseOrGo);
  ExpectRunnerPictureAt(2001 * kMs, periods);  // 2 s of play at 1x
  Press(2100 * kMs, WatchControl::On60);
  ExpectRunnerPictureAt(2101 * kMs, periods);  // paused, a minute on
  Press(2200 * kMs, WatchControl::On60);
  Press(2300 * kMs, WatchControl::On60);
  ExpectRunnerPictureAt(2301 * kMs, periods);  // later stages
  Press(2400 * kMs, WatchControl::Back60);
  ExpectRunnerPictureAt(2401 * kMs, periods);  // back across a stage change
  Press(2500 * kMs, WatchControl::Back5);
  Press(2501 * kMs, WatchControl::FrameOn);
  ExpectRunnerPictureAt(2502 * kMs, periods);
  Press(2600 * kMs, WatchControl::Start);
  ExpectRunnerPictureAt(2601 * kMs, periods);
  Run();
  const std::int64_t second = 582;
  const std::int64_t minute = WatchPeriodsOf(60);
  ASSERT_EQ(periods.size(), 6u);
  EXPECT_EQ(periods[0], 2 * second + 1);  // 1165.2 periods in 2 s
  EXPECT_EQ(periods[1], periods[0] + minute);
  EXPECT_EQ(periods[2], periods[0] + 3 * minute);
  EXPECT_EQ(periods[3], periods[0] + 2 * minute);
  EXPECT_EQ(periods[4], NextFramePeriod(periods[3] - WatchPeriodsOf(5)));
  EXPECT_EQ(periods[5], 0);
  // Forward seeks ran on; the three seeks back started the game again.
  EXPECT_EQ(surroundings.restarts, 3);
}

TEST_F(WatchTest, SpeedAndPauseMoveTheTarget) {
  Start(ReadScriptFile("autoplay_game.txt"));
  std::vector<std::int64_t> periods;
  Press(1000 * kMs, WatchControl::Faster);
  Press(1000 * kMs, WatchControl::Faster);  // x4 from 1 s
  Press(2000 * kMs, WatchControl::PauseOrGo);
  ExpectRunnerPictureAt(2001 * kMs, periods);
  Press(3000 * kMs, WatchControl::PauseOrGo);
  Press(3000 * kMs, WatchControl::Slower);
  Press(3000 * kMs, WatchControl::Slower);
  Press(3000 * kMs, WatchControl::Slower);
  Press(3000 * kMs, WatchControl::Slower);  // x1/4
  Press(7000 * kMs, WatchControl::PauseOrGo);
  ExpectRunnerPictureAt(7001 * kMs, periods);
  Run();
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_EQ(periods[0], 582 + 2330);        // 1 s at x1, then 1 s at x4
  EXPECT_EQ(periods[1], periods[0] + 582);  // 4 s at x1/4
}

TEST_F(WatchTest, TheEndHoldsItsPictureAndTakingOverGoesOnFromThere) {
  // A recording cut short: it plays to its last line.
  Start("# A session of plonk, recorded with --record.\n1 key Space\n2500 key Left\n");
  bool checked = false;
  surroundings.At(60000 * kMs, [&] {
    const WatchView view = watch->View();
    EXPECT_TRUE(view.atEnd);
    EXPECT_EQ(view.period, 2500);
    EXPECT_EQ(PositionLine(view, watch->EndsEarly()),
              "replay 00:04.3 / 00:04.3  x1  end  recording ends early");
    EXPECT_TRUE(surroundings.shown == RunnerPicture(text, 2500));
    checked = true;
  });
  Press(60001 * kMs, WatchControl::TakeOver);
  Run();
  EXPECT_TRUE(checked);
  EXPECT_EQ(surroundings.takenOverAt, 2500);
  EXPECT_EQ(surroundings.live.firstWait, 2500);
  EXPECT_TRUE(watch->View().takenOver);
}

TEST_F(WatchTest, TakingOverMidwayStartsAtThePeriodShown) {
  Start(ReadScriptFile("replay_title.txt"));
  std::vector<std::int64_t> periods;
  Press(3800 * kMs, WatchControl::PauseOrGo);
  ExpectRunnerPictureAt(3801 * kMs, periods);
  Press(3802 * kMs, WatchControl::TakeOver);
  Run();
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_EQ(surroundings.takenOverAt, periods[0]);
  EXPECT_EQ(surroundings.live.firstWait, periods[0]);
  EXPECT_EQ(WatchedActionsUpTo(watch->Watched(), periods[0]).size(), 4u);  // to up Left
}

TEST_F(WatchTest, AGameThatEndsBeforeTheRecordingHoldsItsLastPicture) {
  Start(ReadScriptFile("autoplay_game.txt"));
  std::int64_t endedAt = -1;
  Press(1000 * kMs, WatchControl::End);  // far past the champion screen's EndProgram
  surroundings.At(1001 * kMs, [&] {
    const WatchView view = watch->View();
    EXPECT_TRUE(view.ended);
    EXPECT_NE(PositionLine(view, false).find("  end"), std::string::npos);
    endedAt = view.period;
  });
  Press(1002 * kMs, WatchControl::TakeOver);   // nothing to take over
  Press(1003 * kMs, WatchControl::PauseOrGo);  // plays again from the start
  surroundings.At(1004 * kMs, [&] {
    const WatchView view = watch->View();
    EXPECT_FALSE(view.ended);
    EXPECT_EQ(view.period, 0);
  });
  Run();
  EXPECT_GT(endedAt, 100000);
  EXPECT_EQ(surroundings.takenOverAt, -1);
  EXPECT_EQ(surroundings.restarts, 1);
}

TEST_F(WatchTest, ASeekThatLandsInATonesMiddleKeepsTheTone) {
  Start(ReadScriptFile("replay_title.txt"));
  // The title's tune: find a tone of some length and seek into its middle.
  std::int64_t target = -1;
  ToneRecord sounding{};
  surroundings.At(500 * kMs, [&] {
    for (const ToneRecord& tone : surroundings.tones) {
      if (tone.length >= 8 && tone.start > 10) {
        sounding = tone;
        break;
      }
    }
    ASSERT_GT(sounding.length, 0);
    target = sounding.start + sounding.length / 2;
    watch->Control(WatchControl::PauseOrGo);
    watch->Control(WatchControl::Start);
  });
  surroundings.At(501 * kMs, [&] { watch->SeekTo(target); });
  bool found = false;
  surroundings.At(502 * kMs, [&] {
    for (const ToneRecord& tone : surroundings.tones) {
      found = found || (tone.start == sounding.start && tone.length == sounding.length &&
                        tone.frequency == sounding.frequency);
    }
  });
  Run();
  EXPECT_TRUE(found) << "the tone sounding at " << target << " is in the new schedule";
}

// Where each seek lands and what it shows: the period and the position line, and the picture
// the runner's shot at a period shows (for a finished game, the period before its end). Every
// row pauses at 1 s, then makes its seeks one after another.
TEST(WatchLanding, EachSeekShowsTheRunnersPictureOfThePeriodItNames) {
  // A game left with Escape and then a key, as its recording ends: at the key's period.
  const std::string finished =
      "# A session of plonk, recorded with --record; replay it with plonk-replay.\n"
      "clock 12:00:00.00\n100 key Space\n3000 key Escape\n3000 key Escape\n3500 key x\n"
      "# ended at 3500\n";
  const std::string autoplay = ReadScriptFile("autoplay_game.txt");
  const std::int64_t autoplayEnd = RunTheRunner(autoplay, kForever - 1).endedAt;
  ASSERT_GT(autoplayEnd, 100000);
  ASSERT_EQ(RunTheRunner(finished, 3500).endedAt, 3500);
  using Seek = std::function<void(Watch&)>;
  const auto control = [](WatchControl c) { return Seek([c](Watch& w) { w.Control(c); }); };
  const auto to = [](std::int64_t period) {
    return Seek([period](Watch& w) { w.SeekTo(period); });
  };
  struct Row {
    const char* what;
    const std::string& text;
    std::vector<Seek> seeks;
    std::int64_t period;   // the view's
    std::int64_t picture;  // the runner's shot shown
    std::string line;      // the position line starts so
  };
  const std::int64_t five = WatchPeriodsOf(5);
  const std::vector<Row> rows = {
      {"End of a finished game",
       finished,
       {control(WatchControl::End)},
       3500,
       3499,
       "replay 00:06.0 / 00:06.0  x1  end"},
      {"the bar's end", finished, {to(3500)}, 3500, 3499, "replay 00:06.0 / 00:06.0  x1  end"},
      {"End again at the end",
       finished,
       {to(3500), control(WatchControl::End)},
       3500,
       3499,
       "replay 00:06.0 / 00:06.0  x1  end"},
      {"back from the end",
       finished,
       {control(WatchControl::End), control(WatchControl::Back5)},
       3500 - five,
       3500 - five,
       "replay 00:01.0 / 00:06.0  x1  paused"},
      {"into the wait for the last key",
       finished,
       {to(3200)},
       3200,
       3200,
       "replay 00:05.5 / 00:06.0  x1  paused"},
      {"into the title's caption", finished, {to(690)}, 690, 690, "replay 00:01.2 / 00:06.0"},
      {"Home, then 5 s on",
       finished,
       {control(WatchControl::Start), control(WatchControl::On5)},
       five,
       five,
       "replay 00:05.0 / 00:06.0"},
      {"End of a game that ends before its script",
       autoplay,
       {control(WatchControl::End)},
       autoplayEnd,
       autoplayEnd - 1,
       "replay " + WatchTimeText(autoplayEnd) + " / "},
      {"a minute past that game's end",
       autoplay,
       {to(autoplayEnd - 1000), control(WatchControl::On60)},
       autoplayEnd,
       autoplayEnd - 1,
       "replay " + WatchTimeText(autoplayEnd) + " / "},
      {"back from that end",
       autoplay,
       {to(autoplayEnd - 1000), control(WatchControl::On60), control(WatchControl::Back60)},
       autoplayEnd - WatchPeriodsOf(60),
       autoplayEnd - WatchPeriodsOf(60),
       "replay "},
  };
  for (const Row& row : rows) {
    TestSurroundings surroundings;
    Watch watch(ReadWatchScript(row.text), surroundings);
    surroundings.watch = &watch;
    std::int64_t at = 1000 * kMs;
    surroundings.At(at, [&] { watch.Control(WatchControl::PauseOrGo); });
    for (const Seek& seek : row.seeks)
      surroundings.At(at += kMs, [&] { seek(watch); });
    WatchView view;
    Screen::Pixels shown{};
    surroundings.At(at + kMs, [&] {
      view = watch.View();
      shown = surroundings.shown;
    });
    Keyboard keyboard;
    watch.Run(keyboard, [](Platform& platform) {
      Game game(platform);
      StartProgram(game);
    });
    const std::string line = PositionLine(view, watch.EndsEarly());
    EXPECT_FALSE(view.seeking) << row.what;
    EXPECT_EQ(view.period, row.period) << row.what;
    EXPECT_EQ(line.substr(0, row.line.size()), row.line) << row.what;
    EXPECT_EQ(line.ends_with("  end"), row.picture < row.period) << row.what << ": " << line;
    if (row.picture < row.period) {
      EXPECT_EQ(view.last == view.period, &row.text == &finished) << row.what;  // the bar full
    }
    EXPECT_TRUE(shown == RunnerPicture(row.text, row.picture))
        << row.what << ": the picture is the runner's at " << row.picture;
  }
}

}  // namespace
}  // namespace plonk

// Watching a recording: a seek replays the game from period 0 at full speed to the target.
// BM_SeekToEndOfAnHour seeks to the last period of an hour of play (the autoplay code, then a
// Backspace every 12000 periods so that the game never ends) and holds there, as the window
// does after the End key: the time per iteration is what the player waits for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "game/game.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/watch/watch.hpp"
#include "platform/platform.hpp"

namespace {

std::string HourOfPlay() {
  const std::int64_t hour = plonk::WatchPeriodsOf(3600);
  std::string text =
      "# A session of plonk, recorded with --record.\nclock 09:00:00.00\n"
      "1 key Space\n3000 alt 250\n3000 alt 250\n";
  for (std::int64_t p = 12000; p < hour; p += 12000) {
    text += std::to_string(p) + " key Backspace\n" + std::to_string(p) + " key Backspace\n";
  }
  return text + std::to_string(hour) + " stop\n";
}

// Real time, the tones into the window's schedule, no pictures kept; it quits once the watch
// holds the end.
class BenchSurroundings : public plonk::WatchSurroundings {
 public:
  std::int64_t NowNanos() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepUntil(std::int64_t) override {
    if (watch->View().atEnd) {
      reachedEnd = true;
    }
    watch->Quit();
  }
  void WakeWatch() override {}
  void Show(const plonk::Screen&) override { ++shows; }
  void ToneQueued(const plonk::ToneRecord& tone) override { tones.Add(tone); }
  void ToneCut(std::int64_t at) override { tones.Cut(at); }
  void Restarted() override { tones.Cut(0); }
  plonk::Host& TakeOver(std::int64_t) override { std::abort(); }

  plonk::Watch* watch = nullptr;
  plonk::ToneSchedule tones;
  bool reachedEnd = false;
  int shows = 0;
};

void BM_SeekToEndOfAnHour(benchmark::State& state) {
  const plonk::WatchScript watched = plonk::ReadWatchScript(HourOfPlay());
  bool reachedEnd = true;
  for (auto _ : state) {
    BenchSurroundings surroundings;
    plonk::Watch watch(watched, surroundings);
    surroundings.watch = &watch;
    watch.Control(plonk::WatchControl::PauseOrGo);
    watch.Control(plonk::WatchControl::End);
    plonk::Keyboard keyboard;
    watch.Run(keyboard, [](plonk::Platform& platform) {
      plonk::Game game(platform);
      plonk::StartProgram(game);
    });
    reachedEnd = reachedEnd && surroundings.reachedEnd;
    benchmark::DoNotOptimize(surroundings.shows);
  }
  if (!reachedEnd) {
    state.SkipWithError("the seek did not reach the end of the hour");
    return;
  }
  state.counters["periods"] = static_cast<double>(watched.last);
}
BENCHMARK(BM_SeekToEndOfAnHour)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

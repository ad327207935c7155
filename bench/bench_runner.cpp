// A complete game in autoplay through the headless runner: how much faster than real time the
// game logic runs on the virtual clock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/host.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace {

namespace fs = std::filesystem;

// Space leaves the title; the autoplay code goes in twice once play is under way, because the
// ball step's own key read may take the first. Every later wait ends by itself, up to the
// champion screen's EndProgram. The far stop only guards against a game that never ends.
constexpr const char* kAutoplayScript =
    "1 key Space\n"
    "3000 alt 250\n"
    "3000 alt 250\n"
    "100000000000 stop\n";

void RunAutoplayGame(benchmark::State& state, const char* soundLine) {
  const plonk::Script script = plonk::ParseScript(std::string(soundLine) + kAutoplayScript);
  const fs::path dir =
      fs::temp_directory_path() / ("plonk-bench-runner-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  plonk::ReplayResult result;
  for (auto _ : state) {
    result = plonk::RunReplay(script, dir);
    benchmark::DoNotOptimize(result.period);
  }
  fs::remove_all(dir);
  if (result.end != plonk::ReplayResult::End::Ended) {
    state.SkipWithError(("the game did not end by itself: " + plonk::Summary(result)).c_str());
    return;
  }
  const double gameSeconds =
      static_cast<double>(result.period) * plonk::kPeriodPitTicks / plonk::kPitHz;
  state.counters["game_periods"] = static_cast<double>(result.period);
  state.counters["game_seconds"] = gameSeconds;
  // Simulated seconds per wall-clock second: the speed-up over real time.
  state.counters["x_realtime"] = benchmark::Counter(
      gameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AutoplayGame(benchmark::State& state) {
  RunAutoplayGame(state, "");
}
void BM_AutoplayGameWithSound(benchmark::State& state) {
  RunAutoplayGame(state, "sound 44100\n");
}

BENCHMARK(BM_AutoplayGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoplayGameWithSound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

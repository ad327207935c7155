// Videos from the runner: a 30 s clip of autoplay and the whole autoplay game
// (tests/scripts/autoplay_game.txt, title to champion screen) as MP4, in process through
// RunReplay, with the encoder's own threads. Wall-clock time is what counts here (the
// encoder runs on several cores), with the file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "clips/clip_saver.hpp"
#include "platform/timing.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace {

namespace fs = std::filesystem;

// The game's script without its sound line (and without its far stop when stop is false),
// then extra.
std::string GameScript(const std::string& extra, bool stop) {
  std::ifstream in(PLONK_SCRIPTS_DIR "/autoplay_game.txt");
  std::string out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("sound", 0) == 0 || (!stop && line.find(" stop") != std::string::npos)) continue;
    out += line + "\n";
  }
  return out + extra;
}

void RunVideo(benchmark::State& state, const std::string& script, const char* name) {
  const plonk::Script parsed = plonk::ParseScript(script);
  const fs::path dir =
      fs::temp_directory_path() / ("plonk-bench-video-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  plonk::ReplayResult result;
  std::int64_t start = 0;
  for (const auto& event : parsed.events) {
    if (event.type == plonk::ScriptEvent::Type::Video) start = event.period;
  }
  for (auto _ : state) {
    result = plonk::RunReplay(parsed, dir);
    benchmark::DoNotOptimize(result.period);
  }
  const double bytes = static_cast<double>(fs::file_size(dir / (std::string(name) + ".mp4")));
  fs::remove_all(dir);
  const double seconds =
      static_cast<double>(result.period - start) * plonk::kPeriodPitTicks / plonk::kPitHz;
  state.counters["video_seconds"] = seconds;
  state.counters["MB"] = bytes / 1e6;
  state.counters["x_realtime"] = benchmark::Counter(
      seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 30 s of play (17,478 periods) from period 20,000, in the first stage's autoplay.
void BM_Clip30s(benchmark::State& state) {
  RunVideo(state, GameScript("20000 video clip\n37478 stop\n", false), "clip");
}
// The whole game, 301.5 s, from the first period to the champion screen's end.
void BM_WholeGame(benchmark::State& state) {
  RunVideo(state, "0 video game\n" + GameScript("", true), "game");
}

// F8's clip in the window: the same 30 s saved by the clip thread at the lowest priority, from
// the session's keys up to period 37,478, as the window hands them over.
void BM_WindowClip30s(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("plonk-bench-clip-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const plonk::Script keys = plonk::ParseScript(GameScript("37478 stop\n", false));
  for (auto _ : state) {
    plonk::ClipSaver saver(dir, 30);
    saver.Start([&keys] { return keys; }, 37478, 0);
    std::optional<std::string> outcome;
    while (!(outcome = saver.TakeOutcome()))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (outcome->rfind("saved ", 0) != 0) state.SkipWithError(outcome->c_str());
    for (const auto& file : fs::directory_iterator(dir))
      state.counters["MB"] = static_cast<double>(fs::file_size(file.path())) / 1e6;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_WindowClip30s)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Clip30s)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_WholeGame)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();

// The committed autoplay game (tests/scripts/autoplay_game.txt: title to champion screen)
// through the headless runner: how much faster than real time the game runs on the virtual
// clock. In process through RunReplay, without and with sound, and as the whole plonk-replay
// process (start-up, script, outputs and exit included), which is what a user waits for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/timing.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The game's script without its sound line; soundLine (empty or "sound RATE") goes first.
std::string GameScript(const std::string& soundLine) {
  std::ifstream in(PLONK_SCRIPTS_DIR "/autoplay_game.txt");
  std::string out = soundLine.empty() ? "" : soundLine + "\n";
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("sound", 0) != 0) out += line + "\n";
  }
  return out;
}

fs::path ScratchDir(const char* what) {
  const fs::path dir =
      fs::temp_directory_path() / ("plonk-bench-" + std::string(what) + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

void ReportSpeed(benchmark::State& state, std::int64_t periods) {
  const double gameSeconds = static_cast<double>(periods) * plonk::kPeriodPitTicks / plonk::kPitHz;
  state.counters["game_periods"] = static_cast<double>(periods);
  state.counters["game_seconds"] = gameSeconds;
  // Simulated seconds per wall-clock second: the speed-up over real time.
  state.counters["x_realtime"] = benchmark::Counter(
      gameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RunAutoplayGame(benchmark::State& state, const std::string& soundLine) {
  const plonk::Script script = plonk::ParseScript(GameScript(soundLine));
  const fs::path dir = ScratchDir("runner-");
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
  ReportSpeed(state, result.period);
}

void BM_AutoplayGame(benchmark::State& state) {
  RunAutoplayGame(state, "");
}
void BM_AutoplayGameWithSound(benchmark::State& state) {
  RunAutoplayGame(state, "sound 44100");
}

// plonk-replay SCRIPT OUTDIR as a user runs it, standard output to a file.
void BM_AutoplayGameProcess(benchmark::State& state) {
  const fs::path dir = ScratchDir("process-");
  const fs::path scriptPath = dir / "game.txt";
  std::ofstream(scriptPath) << GameScript("");
  const std::string exe = PLONK_REPLAY_EXE;
  const std::string script = scriptPath.string();
  const std::string out = (dir / "out").string();
  const std::string log = (dir / "stdout").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(script.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  bool failed = false;
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed = true;
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(log);
  const std::string summary{std::istreambuf_iterator<char>(in), {}};
  fs::remove_all(dir);
  if (failed || summary.rfind("ended at ", 0) != 0) {
    state.SkipWithError(("plonk-replay did not end the game by itself: " + summary).c_str());
    return;
  }
  ReportSpeed(state, std::stoll(summary.substr(9)));
}

BENCHMARK(BM_AutoplayGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoplayGameWithSound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoplayGameProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

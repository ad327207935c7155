// Watching a recording: a seek replays the game from period 0 at full speed to the target.
// BM_SeekToEndOfAnHour seeks to the last period of an hour of play (the autoplay code, then a
// Backspace every 12000 periods so that the game never ends) and holds there, as the window
// does after the End key: the time per iteration is what the player waits for.
//
// bench_watch --memory [FILE] measures instead what watching a long recording keeps: FILE (by
// default a seven-hour recording it writes first, about 90 MB, keys all the time) is read as
// the window reads it and watched to its end; it prints the file's size, the resident memory
// then and the peak, and their ratios to the size. bench_watch --seven-hours FILE only writes
// that recording, for watching it in the window or the page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/sdl/session/watch_window.hpp"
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

// Seven hours of a recording that is all keys: the autoplay code, then Shift pressed and let
// go every 6 periods (about 97 key lines a second, each a line of the recording) and the stage
// restarted every 12000 periods so that the game never ends. Written line by line.
void WriteSevenHours(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "bench_watch: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(2);
  }
  const long long end = plonk::WatchPeriodsOf(7 * 3600) - 3;
  std::fputs(
      "# A session of plonk, recorded with --record.\nclock 09:00:00.00\n1 key Space\n"
      "3000 alt 250\n3000 alt 250\n",
      file);
  for (long long p = 3006; p < end; p += 6) {
    if (p % 12000 < 6) std::fprintf(file, "%lld key Backspace\n%lld key Backspace\n", p, p);
    std::fprintf(file, "%lld down Shift\n%lld up Shift\n", p, p + 3);
  }
  std::fprintf(file, "%lld stop\n", end + 3);
  std::fclose(file);
}

// VmRSS and VmHWM of this process, in bytes.
struct Resident {
  double now = 0;
  double peak = 0;
};
Resident ResidentNow() {
  Resident r;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    const auto kib = [&](std::string_view name) {
      return line.starts_with(name) ? std::atof(line.c_str() + name.size()) * 1024 : -1;
    };
    if (const double v = kib("VmRSS:"); v >= 0) r.now = v;
    if (const double v = kib("VmHWM:"); v >= 0) r.peak = v;
  }
  return r;
}

int MeasureMemory(std::string path) {
  const bool written = path.empty();
  if (written) {
    path = (std::filesystem::temp_directory_path() / "bench_watch_seven_hours.txt").string();
    WriteSevenHours(path);
  }
  const double size = static_cast<double>(std::filesystem::file_size(path));
  const Resident before = ResidentNow();
  const auto start = std::chrono::steady_clock::now();
  plonk::WatchScript watched;
  std::string error;
  if (!plonk::LoadWatchFile(path, watched, error)) {
    std::fprintf(stderr, "bench_watch: %s\n", error.c_str());
    return 2;
  }
  const Resident read = ResidentNow();
  BenchSurroundings surroundings;
  plonk::Watch watch(std::move(watched), surroundings);
  surroundings.watch = &watch;
  watch.Control(plonk::WatchControl::PauseOrGo);
  watch.Control(plonk::WatchControl::End);
  plonk::Keyboard keyboard;
  watch.Run(keyboard, [](plonk::Platform& platform) {
    plonk::Game game(platform);
    plonk::StartProgram(game);
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Resident after = ResidentNow();
  if (written) std::filesystem::remove(path);
  const double mb = 1e6;
  std::printf("file %.1f MB, %lld periods (%s), read and watched to its end in %.2f s%s\n",
              size / mb, static_cast<long long>(watch.Watched().last),
              plonk::WatchTimeText(watch.Watched().last).c_str(), seconds,
              surroundings.reachedEnd ? "" : " (the end NOT reached)");
  std::printf("resident before %.1f MB, once read %.1f MB, at the end %.1f MB (%.2fx the file)\n",
              before.now / mb, read.now / mb, after.now / mb, after.now / size);
  std::printf("peak %.1f MB (%.2fx the file); above the start: resident %.1f MB, peak %.1f MB\n",
              after.peak / mb, after.peak / size, (after.now - before.now) / mb,
              (after.peak - before.now) / mb);
  return surroundings.reachedEnd ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--memory") {
    return MeasureMemory(argc >= 3 ? argv[2] : "");
  }
  if (argc == 3 && std::string_view(argv[1]) == "--seven-hours") {
    WriteSevenHours(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/host.hpp"
#include "platform/speaker.hpp"
#include "sound/synth.hpp"

namespace plonk {
namespace {

constexpr std::size_t kFrames = 512;  // the audio callback's largest block

double PeriodsPerSample(double rate) {
  return kPitHz / (kPeriodPitTicks * rate);
}

// Renders blocks of kFrames until the benchmark stops, going back to period 0 before the tones
// run out; the counter is the time per sample.
void RenderBlocks(benchmark::State& state, const std::vector<ToneRecord>& tones, double rate) {
  ToneSynth synth(rate);
  synth.SetPeriodsPerSample(PeriodsPerSample(rate));
  std::vector<float> out(kFrames);
  const double rewindAt = static_cast<double>(tones.back().End()) - 100.0;
  for (auto _ : state) {
    if (synth.Position() > rewindAt) synth.SetPosition(0.0);
    synth.Render(tones, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(kFrames),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SteadyTone(benchmark::State& state) {
  const int frequency = static_cast<int>(state.range(0));
  const std::vector<ToneRecord> tones = {
      ToneRecord{0, 1, std::numeric_limits<std::int32_t>::max() - 1, frequency}};
  RenderBlocks(state, tones, 48000.0);
}
BENCHMARK(BM_SteadyTone)->Arg(1000)->Arg(9999);

// Short tones back to back as in play: 1 to 17 periods each, audible and silent mixed, with a
// few gaps, for about half an hour.
void BM_BusyPattern(benchmark::State& state) {
  std::vector<ToneRecord> tones;
  const int frequencies[] = {440, 30000, 1000, 2637, 0, 9999, 37, 150, 5000, 30000, 780};
  std::int64_t start = 1;
  for (int i = 0; start < 1'000'000; ++i) {
    const std::int32_t length = 1 + (i * 7) % 17;
    tones.push_back(ToneRecord{start - 1, start, length, frequencies[i % 11]});
    start += length + (i % 5 == 4 ? 3 : 0);
  }
  RenderBlocks(state, tones, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_BusyPattern)->Arg(48000)->Arg(44100);

// Building the step table, done once per synthesiser.
void BM_Construct(benchmark::State& state) {
  for (auto _ : state) {
    ToneSynth synth(48000.0);
    benchmark::DoNotOptimize(&synth);
  }
}
BENCHMARK(BM_Construct)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plonk

BENCHMARK_MAIN();

// Drawing costs of the shapes the game animates every step, with heap allocations counted.
#include <benchmark/benchmark.h>

#include <string_view>

#include "allocation_counter.hpp"
#include "platform/screen.hpp"

namespace plonk {
namespace {

// Runs body once per benchmark iteration and reports the allocations made inside the loop.
template <typename Body>
void RunCounted(benchmark::State& state, Body body) {
  // Read after the caller's set-up, so opening the screen is not counted. The counter is a total
  // over the loop, not a figure per iteration.
  const long before = gAllocations.load();
  for (auto _ : state)
    body();
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before));
}

void BM_BallEraseAndDraw(benchmark::State& state) {
  Screen screen;
  screen.OpenScreen();
  float x = 160.0f;
  float aspect = 0.5f;
  RunCounted(state, [&] {
    // Colour 0 goes over the ellipse the last pass drew in 53, so x and aspect may change only
    // between the two draws.
    screen.DrawEllipse(x, 100.0f, 3.0f, 0, aspect);
    x = x >= 300.0f ? 20.0f : x + 1.5f;
    aspect = aspect >= 5.5f ? 0.5f : aspect + 0.5f;
    screen.DrawEllipse(x, 100.0f, 3.0f, 53, aspect);
    benchmark::DoNotOptimize(screen.Image().data());
  });
}
BENCHMARK(BM_BallEraseAndDraw);

void BM_FillBox48x12(benchmark::State& state) {
  Screen screen;
  screen.OpenScreen();
  int colour = 0;
  RunCounted(state, [&] {
    // Both corners belong to the box: 147 - 100 + 1 = 48 wide, 191 - 180 + 1 = 12 high.
    screen.FillBox(100, 180, 147, 191, colour++);
    benchmark::DoNotOptimize(screen.Image().data());
  });
}
BENCHMARK(BM_FillBox48x12);

void BM_PrintText40(benchmark::State& state) {
  Screen screen;
  screen.OpenScreen();
  constexpr std::string_view kText = "The quick brown fox jumps over the lazy ";
  static_assert(kText.size() == 40);
  RunCounted(state, [&] {
    // Set on each pass so that the text lands on the same spot instead of continuing after the
    // last print.
    screen.SetTextPosition(12, 1);
    screen.PrintText(kText, false);
    benchmark::DoNotOptimize(screen.Image().data());
  });
}
BENCHMARK(BM_PrintText40);

void BM_PrintNumber(benchmark::State& state) {
  Screen screen;
  screen.OpenScreen();
  float value = 0.1234567f;
  RunCounted(state, [&] {
    screen.SetTextPosition(5, 1);
    screen.PrintNumber(value, false);
    value *= 1.7f;
    // Growing by 1.7 from 1e-30 past 1e30 takes about 260 passes, so many magnitudes get printed
    // and the float never reaches infinity.
    if (value > 1e30f) value = 1e-30f;
    benchmark::DoNotOptimize(screen.Image().data());
  });
}
BENCHMARK(BM_PrintNumber);

// The whole wall as the game paints it: per brick a fill, a darker outline and two highlights.
void BM_WallRepaint(benchmark::State& state) {
  Screen screen;
  screen.OpenScreen();
  RunCounted(state, [&] {
    // Restarted on each pass, so the 24 bricks have fills 32 to 55, highlights 80 to 103 and
    // outlines 128 to 151.
    int colour = 31;
    for (int row = 1; row <= 4; ++row) {
      for (int column = 1; column <= 6; ++column) {
        ++colour;
        const int left = 24 + 48 * (column - 1);
        const int top = 30 + 9 * (row - 1);
        const int right = left + 47;
        const int bottom = top + 8;
        screen.FillBox(left, top, right, bottom, colour);
        screen.DrawBox(left, top, right, bottom, colour + 96);
        // The highlights go over the outline's left and top edges, so they must come after it.
        // Stopping one pixel short leaves the bottom left and top right corners in the outline's
        // colour.
        screen.DrawLine(left, top, left, bottom - 1, colour + 48);
        screen.DrawLine(left, top, right - 1, top, colour + 48);
      }
    }
    benchmark::DoNotOptimize(screen.Image().data());
  });
}
BENCHMARK(BM_WallRepaint);

}  // namespace
}  // namespace plonk

BENCHMARK_MAIN();

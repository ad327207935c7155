// One pass of the game's inner loop (a ball step and its key read) on a host whose waits end at
// once, with heap allocations counted: the game itself must allocate nothing per step.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include "game/ball/ball.hpp"
#include "game/game_state.hpp"
#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"
#include "platform/host.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

// Time jumps to the end of every wait; nothing is recorded.
class InstantHost : public Host {
 public:
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool) override {
    return end == kForever ? now + 1 : end;
  }
  std::int32_t StartHundredths() const override { return kNoonHundredths; }
};

void BM_BallStepInPlay(benchmark::State& state) {
  Keyboard keyboard;
  InstantHost host;
  Platform io(host, keyboard);
  Game g(io);
  io.OpenScreen();
  GameState& s = g.state;
  s.fieldLeft = 24;
  s.fieldTop = 30;
  s.soundOn = 1;
  s.stage = 1;
  s.level = 1;
  s.lives = 2;
  s.paddleX = 120;
  for (int n = 1; n <= 6; ++n)
    s.bricks[n] = 1;
  ServeBall(g);
  DrawFrame(g);
  DrawWall(g);
  MovePaddle(g, 0);
  const long before = gAllocations.load();
  for (auto _ : state) {
    // Autoplay keeps the ball in play, so the steps include bounces, bricks and shots.
    s.autoplay = 1;
    if (s.lives < 0) s.lives = 2;
    if (s.level > 1 || s.stageCleared == 1) {
      s.level = 1;
      s.stageCleared = 0;
      for (int n = 1; n <= 6; ++n)
        s.bricks[n] = 1;
    }
    StepBall(g);
    s.key = io.ReadKey();
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before));
}
BENCHMARK(BM_BallStepInPlay);

}  // namespace
}  // namespace plonk

BENCHMARK_MAIN();

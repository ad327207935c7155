// Random play: whole games on the virtual host driven by seeded random key streams, with the
// game state's ranges checked after every pass of the play loop. PLONK_RANDOM_PLAY_SEEDS sets how
// many seeds run (`make random-play` runs many more than the test suite does).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "game/game.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"

namespace plonk::testing {
namespace {

constexpr std::int64_t kPeriodsPerSeed = 5'000'000;

bool IsWhole(float x) {
  return std::isfinite(x) && std::floor(x) == x;
}
bool IsFlag(float x) {
  return x == 0 || x == 1;
}

// The ranges every pass must leave the state in; the first break is kept with its period.
class RangeCheck : public PassObserver {
 public:
  void AfterPass(const Game& g) override {
    const GameState& s = g.state;
    ++passes;
    if (s.autoplay == 1) ++autoplayPasses;
    if (s.stage * 10 + s.level > maxLevel) maxLevel = static_cast<int>(s.stage * 10 + s.level);
    if (!failure.empty()) return;
    std::ostringstream why;
    if (s.paddleX < 0 || s.paddleX > 240) why << "paddleX " << s.paddleX;
    if (!(s.lives == 2 || s.lives == 1 || s.lives == 0 || s.lives == -1))
      why << "lives " << s.lives;
    for (int n = 1; n <= 24; ++n) {
      if (s.bricks[n] != 0 && s.bricks[n] != 1) why << "brick " << n << " = " << s.bricks[n];
    }
    if (!IsWhole(s.ballAngle)) why << "ballAngle " << s.ballAngle;
    if (s.level < 1 || s.level > 5) why << "level " << s.level;
    if (!IsWhole(s.stage) || s.stage < 1 || s.stage > 5) why << "stage " << s.stage;
    if (s.lasers < 0 || s.lasers > 2) why << "lasers " << s.lasers;
    if (s.missiles < 0 || s.missiles > 2) why << "missiles " << s.missiles;
    if (s.column < 1 || s.column > 6) why << "column " << s.column;
    if (!IsWhole(s.ballSpin * 2) || s.ballSpin < 0 || s.ballSpin > 5.5f) {
      why << "ballSpin " << s.ballSpin;
    }
    if (!(s.ballSpeed >= 0)) why << "ballSpeed " << s.ballSpeed;
    for (float flag : {s.soundOn, s.stageCleared, s.autoplay, s.fromHelp, s.fastPaddle}) {
      if (!IsFlag(flag)) why << "flag " << flag;
    }
    if (g.io.GetKeyboard().Waiting() > Keyboard::kCapacity) {
      why << g.io.GetKeyboard().Waiting() << " keys waiting";
    }
    if (!why.str().empty()) failure = "at period " + std::to_string(g.io.Now()) + ": " + why.str();
  }

  std::int64_t passes = 0;
  std::int64_t autoplayPasses = 0;
  int maxLevel = 0;  // 10 x stage + level: how far the run got
  std::string failure;
};

// A seeded stream of every key the game knows and many it does not, with now and then a burst
// longer than the key queue. Escape is never drawn: it would end the run. Backspace and the
// autoplay code are rare, so that long stretches of autoplay carry the game into later stages.
class KeyStream {
 public:
  explicit KeyStream(std::uint32_t seed) : rng_(seed) {}

  void Fill(VirtualHost& host, std::int64_t from, std::int64_t to) {
    std::int64_t period = from;
    std::geometric_distribution<int> gap(1.0 / 60);
    while (true) {
      period += 1 + gap(rng_);
      if (period >= to) return;
      const int count = Chance(0.01) ? Uniform(16, 40) : 1;
      for (int i = 0; i < count; ++i)
        AddOne(host, period);
    }
  }

 private:
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  static InputEvent Press(std::int64_t period, Key key) {
    return {period, InputEvent::Type::Press, key, 0};
  }
  static InputEvent Alt(std::int64_t period, int code) {
    return {period, InputEvent::Type::AltCode, {}, code};
  }

  void AddOne(VirtualHost& host, std::int64_t period) {
    const int roll = Uniform(0, 9999);
    auto named = [](KeyKind kind) { return Key{kind, 0}; };
    auto chr = [](char c) { return Key{KeyKind::Char, c}; };
    if (roll < 3000) {
      host.AddInput(Press(period, named(roll % 2 == 0 ? KeyKind::Left : KeyKind::Right)));
    } else if (roll < 3800) {
      host.AddInput(Press(period, named(KeyKind::Down)));
    } else if (roll < 4500) {
      host.AddInput(Press(period, named(KeyKind::Up)));
    } else if (roll < 5200) {
      host.AddInput(Press(period, named(KeyKind::Enter)));
    } else if (roll < 5600) {
      host.AddInput(Press(period, chr('s')));
    } else if (roll < 5700) {
      host.AddInput(Press(period, chr('h')));
    } else if (roll < 5710) {
      host.AddInput(Press(period, named(KeyKind::Backspace)));
    } else if (roll < 5740) {
      host.AddInput(Alt(period, 250));  // autoplay
    } else if (roll < 6100) {
      host.AddInput(Alt(period, 251));  // fast paddle
    } else if (roll < 6500) {
      // Any other code typed on the keypad, except 27, which is Escape.
      int code = Uniform(1, 255);
      if (code == 27) code = 28;
      host.AddInput(Alt(period, code));
    } else if (roll < 7700) {
      static constexpr char kOthers[] = "SHaz09 ,.;/[]-=`'\\";
      host.AddInput(Press(period, chr(kOthers[Uniform(0, sizeof kOthers - 2)])));
    } else if (roll < 8900) {
      static constexpr KeyKind kNamed[] = {
          KeyKind::Home,   KeyKind::End,   KeyKind::PageUp, KeyKind::PageDown, KeyKind::Insert,
          KeyKind::Delete, KeyKind::F1,    KeyKind::F5,     KeyKind::F10,      KeyKind::Tab,
          KeyKind::Space,  KeyKind::Shift, KeyKind::Ctrl,   KeyKind::Alt};
      host.AddInput(Press(period, named(kNamed[Uniform(0, std::size(kNamed) - 1)])));
    } else {
      host.AddInput(Press(period, Key{KeyKind::Keypad, static_cast<char>(Uniform(0, 9))}));
    }
  }

  std::mt19937 rng_;
};

struct SeedResult {
  std::int64_t periods = 0;
  std::int64_t passes = 0;
  std::int64_t autoplayPasses = 0;
  int furthest = 0;
  int games = 0;
  std::string failure;
};

// One game from program start on fresh services. It stops at `stopAt`, or ends by itself (the
// champion screen); at `stopAt` it is left with Escape and a key, as a player would.
void PlayOneGame(KeyStream& keys, std::int64_t stopAt, SeedResult& result) {
  Keyboard keyboard;
  VirtualHost host(keyboard);
  Platform io(host, keyboard);
  Game g(io);
  RangeCheck check;
  g.observer = &check;

  keys.Fill(host, 0, stopAt);
  // The ball step's own read may take a lone Escape, and the help screen may be up: Escape and
  // a key again and again until the exit screen has been shown and left.
  const std::int64_t limit = stopAt + 20'000;
  for (std::int64_t p = stopAt; p < limit; p += 500) {
    host.AddInput({p, InputEvent::Type::Press, Key{KeyKind::Escape, 0}, 0});
    host.AddInput({p + 250, InputEvent::Type::Press, Key{KeyKind::Space, 0}, 0});
  }
  host.AddCheckpoint(limit);
  host.SetCheckpointCallback([limit](std::int64_t p) {
    if (p >= limit) throw RunStopped{p};
  });

  try {
    StartProgram(g);
    result.failure = "StartProgram returned";
  } catch (const ProgramEnded&) {
    // Escape or the champion screen.
  } catch (const RunStopped&) {
    result.failure = "Escape did not end the program";
  } catch (const FatalError& error) {
    result.failure = std::string("error raised: ") + error.what();
  } catch (const std::logic_error& error) {
    result.failure = std::string("host: ") + error.what();
  }
  if (result.failure.empty()) result.failure = check.failure;
  result.periods += std::min(io.Now(), stopAt);
  result.passes += check.passes;
  result.autoplayPasses += check.autoplayPasses;
  result.furthest = std::max(result.furthest, check.maxLevel);
  ++result.games;
}

SeedResult PlaySeed(std::uint32_t seed) {
  KeyStream keys(seed);
  SeedResult result;
  // A game that ends early (autoplay can win it all) is followed by a new one.
  while (result.failure.empty() && result.periods < kPeriodsPerSeed) {
    const std::int64_t left = kPeriodsPerSeed - result.periods;
    PlayOneGame(keys, left, result);
  }
  return result;
}

int SeedCount() {
  const char* text = std::getenv("PLONK_RANDOM_PLAY_SEEDS");
  if (text == nullptr) return 3;
  const int n = std::atoi(text);
  return n > 0 ? n : 3;
}

TEST(RandomPlay, StateStaysInRangeUnderRandomKeys) {
  const int seeds = SeedCount();
  std::int64_t periods = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    const SeedResult result = PlaySeed(static_cast<std::uint32_t>(seed));
    EXPECT_EQ(result.failure, "") << "seed " << seed;
    EXPECT_GE(result.periods, kPeriodsPerSeed) << "seed " << seed;
    EXPECT_GT(result.passes, 0) << "seed " << seed;
    periods += result.periods;
    std::printf(
        "seed %d: %lld periods, %lld passes (%lld in autoplay), %d games, furthest"
        " stage %d level %d\n",
        seed, static_cast<long long>(result.periods), static_cast<long long>(result.passes),
        static_cast<long long>(result.autoplayPasses), result.games, result.furthest / 10,
        result.furthest % 10);
  }
  std::printf("random play: %d seeds, %lld periods\n", seeds, static_cast<long long>(periods));
}

}  // namespace
}  // namespace plonk::testing

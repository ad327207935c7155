// The volume in the real window's loop: SDL's disk audio driver writes what the sound device
// would play, and the title's first tones at volume 50 are a quarter as loud as at full volume.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/game.hpp"
#include "game_started.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "platform/platform.hpp"
#include "settings/config_settings.hpp"

namespace plonk {
namespace {

using namespace std::chrono_literals;

// How loud the title's first tones are at this volume.
float TitleLevel(const std::filesystem::path& work, int volume) {
  const auto raw = work / ("sound-" + std::to_string(volume) + ".raw");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  ProgramOptions options;
  options.settings.volume = volume;
  GameStarted started;
  std::thread quitter([&] {
    started.Wait(20s);
    std::this_thread::sleep_for(1500ms);  // the title's first tones
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const int code = RunSdlProgram(options, WindowIcon{}, [&](Platform& platform) {
    started.Mark();
    Game game(platform);
    StartProgram(game);
  });
  quitter.join();
  EXPECT_EQ(code, 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);)
    samples.push_back(s);
  // The level of the sound where it sounds: a band-limited square wave's peak moves with where
  // the samples fall on it, its root mean square hardly at all.
  float peak = 0;
  for (const float s : samples)
    peak = std::max(peak, std::abs(s));
  double sum = 0;
  std::size_t count = 0;
  for (const float s : samples) {
    if (std::abs(s) < 0.1f * peak) continue;
    sum += static_cast<double>(s) * s;
    ++count;
  }
  return count == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

TEST(Volume, HalfVolumePlaysAtAQuarterOfTheSynthesisersLevel) {
  const auto work =
      std::filesystem::temp_directory_path() / ("plonk-volume-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const float full = TitleLevel(work, 100);
  const float half = TitleLevel(work, 50);
  const float none = TitleLevel(work, 0);
  ASSERT_GT(full, 0.05f) << "no sound reached the disk driver";
  EXPECT_NEAR(half / full, VolumeGain(50), 0.01);
  EXPECT_EQ(none, 0.0f);
  std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace plonk

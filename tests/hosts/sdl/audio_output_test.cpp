#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/realtime/wake.hpp"
#include "hosts/sdl/sound/audio_output.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

std::vector<float> ReadFloats(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples;
  float sample;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
    samples.push_back(sample);
  return samples;
}

float Peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
  float peak = 0;
  for (std::size_t i = from; i < to; ++i)
    peak = std::max(peak, std::abs(s[i]));
  return peak;
}

// A tone sounding while the player goes away, comes back and the window closes: every silence
// is reached by a fade and left by one, never by a cut at full level (a click). SDL's disk
// driver writes what the device was given.
TEST(AudioOutput, PauseReturnAndCloseFadeInsteadOfCutting) {
  const fs::path file =
      fs::temp_directory_path() / ("plonk-audio-" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
  Wake wake;
  RealClock clock(wake);
  ToneSchedule tones;
  int rate = 0;
  {
    AudioOutput audio(clock, tones);
    std::string error;
    ASSERT_TRUE(audio.Open(error)) << error;
    rate = audio.SampleRate();
    tones.Add({0, 0, 1'000'000, 440});
    const auto hold = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    hold(300);
    clock.Suspend();
    hold(200);
    clock.Resume();
    hold(300);
    audio.Close();
  }
  SDL_Quit();
  const std::vector<float> s = ReadFloats(file);
  fs::remove(file);
  ASSERT_GT(s.size(), static_cast<std::size_t>(rate / 2));
  const float level = Peak(s, 0, s.size());
  ASSERT_GT(level, 0.05f);

  const std::size_t ms = static_cast<std::size_t>(rate / 1000);
  int silences = 0;
  bool heard = false;
  for (std::size_t i = 0; i + 2 * ms < s.size();) {
    if (s[i] != 0.0f) {
      heard = true;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && s[end] == 0.0f)
      ++end;
    if (end - i >= 2 * ms && heard && i >= ms) {
      ++silences;
      EXPECT_LT(Peak(s, i - ms, i), level / 3) << "sound cut at sample " << i;
      if (end + ms <= s.size()) {
        EXPECT_LT(Peak(s, end, end + ms), level / 3) << "sound back at full at " << end;
      }
    }
    i = end;
  }
  // The pause and the close.
  EXPECT_GE(silences, 2);
}

}  // namespace
}  // namespace plonk

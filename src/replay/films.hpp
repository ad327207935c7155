#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/gif_writer.hpp"
#include "platform/screen.hpp"
#include "script/frames.hpp"  // FrameOffset, FramesThrough
#include "script/script.hpp"

namespace plonk {

// The films of a script and their frames. The screen changes only while the game runs, so
// the screen the game leaves when it starts to wait is the screen of every period until that
// wait ends: the runner hands over each wait's stretch of periods once it knows where the
// wait ended, and every frame in it is taken from that one screen, however many there are.
class Films {
 public:
  // The films of script whose start is at most lastPeriod (the others are never reached).
  Films(const Script& script, const std::filesystem::path& outDir, std::int64_t lastPeriod);
  ~Films();

  // The screen has shown pixels at every period since the last call, through period through.
  void Show(std::int64_t through, const Screen::Pixels& pixels);
  // The run is over: every film still open ends with the frames it has.
  void Finish();

  // The first period at which some film still takes a frame (kForever when none).
  std::int64_t NextFrame() const { return nextFrame_; }

 private:
  struct Film {
    std::string name;
    std::filesystem::path path;
    std::int64_t start = 0;
    std::int64_t last = 0;   // its cut's period, or the run's last period
    std::int64_t taken = 0;  // frames taken so far
    std::int64_t next = 0;   // the period of the next frame
    std::unique_ptr<GifWriter> writer;
    bool done = false;
    bool cut = false;  // its cut has been read
  };
  void UpdateNextFrame();

  std::vector<Film> films_;
  std::int64_t nextFrame_;
};

}  // namespace plonk

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/tone_stream.hpp"
#include "media/video_writer.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"
#include "script/script.hpp"

namespace plonk {

// Refuses a script with a video line when this program cannot write videos: ScriptError
// naming the first such line and the reason.
void CheckVideos(const Script& script);

// The videos of a script: frames as the films take theirs (one screen for a whole wait's
// stretch of periods), 60 a second, and the synthesiser's sound from each video's start,
// rendered as far as the tones are known (a tone starts sounding only after it was queued, so
// every sound up to the period shown has been queued by then).
class Videos {
 public:
  // The videos of script whose start is at most lastPeriod (the others are never reached).
  Videos(const Script& script, const std::filesystem::path& outDir, std::int64_t lastPeriod);
  ~Videos();

  // The screen has shown pixels at every period since the last call, through period through.
  void Show(std::int64_t through, const Screen::Pixels& pixels);
  void ToneQueued(const ToneRecord& tone);
  void ToneCut(std::int64_t at);
  // The run is over: every video still open ends with the frames it has.
  void Finish();

  // The first period at which some video still takes a frame (kForever when none).
  std::int64_t NextFrame() const { return nextFrame_; }
  bool Empty() const { return videos_.empty(); }

 private:
  struct Video {
    std::string name;
    std::filesystem::path path;
    std::int64_t start = 0;
    std::int64_t last = 0;          // its cut's period, or the run's last period
    std::int64_t taken = 0;         // frames taken so far
    std::int64_t next = 0;          // the period of the next frame
    std::uint64_t firstSample = 0;  // the sound's first sample, counted from period 0
    std::unique_ptr<VideoWriter> writer;
    std::unique_ptr<ToneStream> sound;
    bool done = false;
    bool cut = false;  // its cut has been read
  };
  void AddSound(Video& video, std::int64_t heardThrough, bool end);
  void Complete(Video& video, std::int64_t heardThrough);
  void UpdateNextFrame();

  std::vector<Video> videos_;
  std::vector<float> samples_;
  std::int64_t shownThrough_ = -1;  // the latest period handed to Show
  std::int64_t nextFrame_;
};

}  // namespace plonk

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/screen.hpp"

namespace plonk {

// A video is 60 frames a second and its sound 48000 samples a second (800 samples a frame).
inline constexpr int kVideoFramesPerSecond = 60;
inline constexpr int kVideoSampleRate = 48000;
// The most a video file may take: beyond it the writer fails rather than fill the disk.
inline constexpr std::uint64_t kMaxVideoBytes = std::uint64_t{4} << 30;

// Why this program cannot write videos (a build without FFmpeg, or its libraries missing),
// or nullopt when it can. Opens the libraries the first time (about 35 ms).
std::optional<std::string> VideoUnavailable();
// Whether this build writes videos at all (FFmpeg's libraries may still be missing); at once.
bool VideoBuiltIn();

// A video of the screen with its sound, written as the frames and samples come: an MP4 file
// of H.264 (yuv420p, the screen at kVideoWidth x kVideoHeight, see video_picture.hpp) and AAC
// (mono). Frames are one kVideoFramesPerSecond-th of a second each, the sound's samples follow
// one another from the first frame's instant. Every failure throws OutputError naming the file.
class VideoWriter {
 public:
  // Creates (or replaces) the file.
  explicit VideoWriter(std::filesystem::path path);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // The next frame.
  void AddFrame(const Screen::Pixels& pixels);
  // count more frames identical to the last one added (there must be one).
  void RepeatFrame(std::int64_t count);
  // The next samples of the sound, full scale +-1.
  void AddSound(std::span<const float> samples);
  // Encodes what is left and writes the end of the file; only then does it count as written.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plonk

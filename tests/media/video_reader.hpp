#pragma once

// An MP4 read back through FFmpeg's decoders (not the encoders that wrote it): its streams'
// shapes, the frames asked for as the game pixels' colours they show, and the whole sound.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/video_picture.hpp"
#include "platform/screen.hpp"

namespace plonk::testing {

// A decoded frame as the screen it shows: each game pixel's colour, read from the middle of
// its block (luma) and from the chroma samples wholly inside it.
using VideoScreen = std::array<Yuv8, Screen::kWidth * Screen::kHeight>;

struct DecodedVideo {
  std::string error;  // empty when the file decoded
  std::string videoCodec, audioCodec, pixelFormat;
  int width = 0, height = 0;
  int rateNum = 0, rateDen = 0;              // the video's frame rate
  std::int64_t frames = 0;                   // pictures decoded
  std::vector<std::int64_t> pts;             // each picture's time in frames
  std::map<std::int64_t, VideoScreen> kept;  // the frames asked for, by index
  int sampleRate = 0, channels = 0;
  std::vector<float> sound;  // the first channel
};

DecodedVideo ReadVideo(const std::filesystem::path& path, const std::set<std::int64_t>& keep);

// How many game pixels of a decoded frame come back as another colour than the screen's: each
// is taken as the nearest of the colours the screen uses. (Some of the palette's dark greys
// and blues lie within 2 levels of one another in video terms, closer than any lossy codec
// keeps, so a colour is told among the screen's own.)
int WrongPixels(const VideoScreen& decoded, const Screen::Pixels& screen);
// The largest difference of a level (luma or chroma) between the frame and the screen.
int LargestError(const VideoScreen& decoded, const Screen::Pixels& screen);

}  // namespace plonk::testing

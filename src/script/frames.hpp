#pragma once

#include <cstdint>

namespace plonk {

// When the frames of a film fall: frame k of one that starts at S is at period
// S + floor(k * numerator / denominator). Here, beside the reader, because a script's limits
// count the frames it asks for before the run.
struct FrameSchedule {
  std::int64_t numerator;
  std::int64_t denominator;
};

// Film frames are 50 a second of game time: 1193182 / (2048 * 50) periods a frame.
inline constexpr FrameSchedule kFilmFrames{1193182, 2048 * 50};
inline constexpr std::int64_t kFramePeriodsNumerator = kFilmFrames.numerator;
inline constexpr std::int64_t kFramePeriodsDenominator = kFilmFrames.denominator;
inline constexpr int kFrameHundredths = 2;
// Video frames are 60 a second of game time: 1193182 / (2048 * 60) periods a frame.
inline constexpr FrameSchedule kVideoFrames{1193182, 2048 * 60};

// The period of frame k after the start (k >= 0).
std::int64_t FrameOffset(std::int64_t k, FrameSchedule schedule = kFilmFrames);
// The number of frames at offsets 0 .. offset (offset >= 0).
std::int64_t FramesThrough(std::int64_t offset, FrameSchedule schedule = kFilmFrames);

}  // namespace plonk

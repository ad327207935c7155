#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/screen.hpp"

namespace plonk {

// A video frame is the 320x200 screen at 4:3 by whole multiples: each game pixel a block of
// 5 by 6 frame pixels, so nothing is blended and the screen can be read back from the frame.
inline constexpr int kVideoScaleX = 5;
inline constexpr int kVideoScaleY = 6;
inline constexpr int kVideoWidth = Screen::kWidth * kVideoScaleX;    // 1600
inline constexpr int kVideoHeight = Screen::kHeight * kVideoScaleY;  // 1200

// A colour as the video holds it: BT.709 luma and chroma in the limited (16..235, 16..240)
// range, which is what players assume of H.264.
struct Yuv8 {
  std::uint8_t y, u, v;
};
// The file palette in those terms.
const std::array<Yuv8, 256>& VideoPalette();

// The three planes of a 4:2:0 frame of kVideoWidth x kVideoHeight: the luma at full size, the
// two chroma planes at half size each way; each row starts stride bytes after the one before.
struct YuvPlanes {
  std::uint8_t* y;
  std::uint8_t* u;
  std::uint8_t* v;
  std::ptrdiff_t yStride, uStride, vStride;
};

// Draws the screen into the planes. Each chroma sample is the mean of the two game pixels its
// two columns cover (the rows of a chroma sample always lie in one game row). With previous,
// whose picture the planes hold, only the game rows that differ from it are drawn (a frame of
// play changes a few rows: drawing all of them was a tenth of a video's time).
void DrawVideoFrame(const Screen::Pixels& pixels, const YuvPlanes& planes,
                    const Screen::Pixels* previous = nullptr);

}  // namespace plonk

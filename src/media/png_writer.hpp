#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.hpp"

namespace plonk {

// The screen as an 8-bit palette-indexed PNG: pixel values are the screen's palette indices,
// PLTE holds the default palette with each 6-bit level v as round(v * 255 / 63). The bytes
// depend only on the image (no time or text chunks). Throws std::runtime_error if encoding fails.
std::vector<std::uint8_t> EncodePng(const Screen::Pixels& pixels);

}  // namespace plonk

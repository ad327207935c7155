#pragma once

#include <array>
#include <cstdint>

namespace plonk {

// A colour on 8 bits a channel, as image files hold it.
struct Rgb8 {
  std::uint8_t r, g, b;
};

// A 6-bit palette level as an 8-bit one: the nearest integer to level * 255 / 63 (never a tie).
constexpr std::uint8_t ExpandLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

// The default palette with every level expanded: what the PNG's PLTE and the GIF's colour
// table hold.
const std::array<Rgb8, 256>& FilePalette();

}  // namespace plonk

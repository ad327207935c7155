#pragma once

#include <array>
#include <cstdint>

namespace plonk {

// A colour on 8 bits a channel, as image files hold it.
struct Rgb8 {
  std::uint8_t r, g, b;
};

// The default palette with every level expanded (ExpandLevel): what the PNG's PLTE and the
// GIF's colour table hold.
const std::array<Rgb8, 256>& FilePalette();

}  // namespace plonk

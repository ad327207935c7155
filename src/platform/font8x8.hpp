#pragma once

#include <array>
#include <cstdint>

namespace plonk {

inline constexpr int kFontFirstChar = 32;
inline constexpr int kFontLastChar = 126;

// One glyph: eight rows from the top, the leftmost pixel in the high bit.
using Glyph8x8 = std::array<std::uint8_t, 8>;
using Font8x8Table = std::array<Glyph8x8, kFontLastChar - kFontFirstChar + 1>;

// The PC 8x8 glyphs of the printable ASCII characters 32..126, indexed by code - 32.
const Font8x8Table& Font8x8();

}  // namespace plonk

/*
 * Builds the 256-colour table at compile time and hands out a reference to it. BuildPalette joins
 * fixed colours, greys and a computed block of hues, followed by black entries. The levels are
 * 6-bit, so a consumer needing 8 bits must widen them, as ExpandLevel does.
 */
#include <array>

#include "platform/screen.hpp"

namespace plonk {

namespace {

using Palette = std::array<Rgb, 256>;

// The position is the colour number, so the order matters: entry 15 is the white that Screen
// starts its text in. Entry 6 has its green halved to 21, which makes brown instead of dark
// yellow.
constexpr std::array<Rgb, 16> kClassic = {{{0, 0, 0},
                                           {0, 0, 42},
                                           {0, 42, 0},
                                           {0, 42, 42},
                                           {42, 0, 0},
                                           {42, 0, 42},
                                           {42, 21, 0},
                                           {42, 42, 42},
                                           {21, 21, 21},
                                           {21, 21, 63},
                                           {21, 63, 21},
                                           {21, 63, 63},
                                           {63, 21, 21},
                                           {63, 21, 63},
                                           {63, 63, 21},
                                           {63, 63, 63}}};

constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                 28, 32, 36, 40, 45, 50, 56, 63};

// The five levels L0..L4 of each of the nine hue groups.
constexpr std::array<std::array<std::uint8_t, 5>, 9> kGroupLevels = {{{0, 16, 31, 47, 63},
                                                                      {31, 39, 47, 55, 63},
                                                                      {45, 49, 54, 58, 63},
                                                                      {0, 7, 14, 21, 28},
                                                                      {14, 17, 21, 24, 28},
                                                                      {20, 22, 24, 26, 28},
                                                                      {0, 4, 8, 12, 16},
                                                                      {8, 10, 12, 14, 16},
                                                                      {11, 12, 13, 15, 16}}};

// Level numbers (red, green, blue) of the 24 hues, from blue through magenta, red, yellow,
// green and cyan back towards blue.
constexpr std::array<std::array<std::uint8_t, 3>, 24> kHueLevels = {{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

// The blocks fill the table without gaps: 16 fixed colours, 16 greys from 16, 9 * 24 = 216 hues
// from 32, and 8 blacks from 248. Changing a block's size shifts the ones after it.
constexpr Palette BuildPalette() {
  Palette palette{};
  for (int i = 0; i < 16; ++i)
    palette[i] = kClassic[i];
  for (int i = 0; i < 16; ++i)
    palette[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  // Groups come in threes sharing a peak level of 63, 28 or 16; within each three the lowest level
  // rises, so the colours get paler.
  for (int g = 0; g < 9; ++g) {
    const auto& level = kGroupLevels[g];
    for (int k = 0; k < 24; ++k) {
      const auto& hue = kHueLevels[k];
      // kHueLevels holds positions in the group's level row, not intensities. For g = 1 and k = 1,
      // hue {1, 0, 4} picks from {31, 39, 47, 55, 63}, so entry 32 + 24 + 1 = 57 is {39, 31, 63}.
      palette[32 + 24 * g + k] = {level[hue[0]], level[hue[1]], level[hue[2]]};
    }
  }
  for (int i = 248; i < 256; ++i)
    palette[i] = {0, 0, 0};
  return palette;
}

// Being constexpr, the table exists before any dynamic initialisation, so other static objects can
// use DefaultPalette while they are being built.
constexpr Palette kDefaultPalette = BuildPalette();

}  // namespace

const std::array<Rgb, 256>& DefaultPalette() {
  return kDefaultPalette;
}

}  // namespace plonk

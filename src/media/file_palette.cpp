/*
 * Builds the expanded colour table once, on the first call, and returns a reference to that same
 * static table every time.
 */
#include "media/file_palette.hpp"

#include "platform/screen.hpp"

namespace plonk {

const std::array<Rgb8, 256>& FilePalette() {
  static const std::array<Rgb8, 256> palette = [] {
    std::array<Rgb8, 256> out{};
    const auto& levels = DefaultPalette();
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = {ExpandLevel(levels[i].r), ExpandLevel(levels[i].g), ExpandLevel(levels[i].b)};
    }
    return out;
  }();
  return palette;
}

}  // namespace plonk

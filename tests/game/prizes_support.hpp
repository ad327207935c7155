#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/virtual/virtual_host.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"

namespace plonk::testing {

// Checks that the text cells from (row, column) hold text in colour, exactly as the screen
// prints it on its own (glyph pixels in the colour, the rest of each cell black). Only the top
// cellRows pixel rows of each cell are compared (a line drawn over the cells' bottom row).
inline ::testing::AssertionResult TextAt(const Screen& screen, int row, int column,
                                         std::string_view text, int colour, int cellRows = 8) {
  Screen expected;
  expected.OpenScreen();
  expected.SetTextColour(colour);
  expected.SetTextPosition(row, column);
  expected.PrintText(text, false);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = column + static_cast<int>(i);
    for (int y = 8 * (row - 1); y < 8 * (row - 1) + cellRows; ++y) {
      for (int x = 8 * (cell - 1); x < 8 * cell; ++x) {
        if (screen.At(x, y) != expected.At(x, y)) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << cell << " ('" << text[i] << "'): pixel (" << x
                 << ", " << y << ") is " << int{screen.At(x, y)} << ", expected "
                 << int{expected.At(x, y)};
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Checks that every pixel of the rectangle (corners included) has colour.
inline ::testing::AssertionResult AllOf(const Screen& screen, int x1, int y1, int x2, int y2,
                                        int colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (screen.At(x, y) != colour) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                             << int{screen.At(x, y)} << ", expected " << colour;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A captured block of w by h pixels, all of one colour.
template <std::size_t N>
void FillIcon(std::array<std::uint8_t, N>& icon, int w, int h, std::uint8_t colour) {
  icon.fill(0);
  icon[0] = static_cast<std::uint8_t>((w * 8) & 0xff);
  icon[1] = static_cast<std::uint8_t>((w * 8) >> 8);
  icon[2] = static_cast<std::uint8_t>(h);
  for (int i = 0; i < w * h; ++i)
    icon[4 + i] = colour;
}

// The colour of pixel (x, y) of a captured block.
template <std::size_t N>
int IconPixel(const std::array<std::uint8_t, N>& icon, int x, int y) {
  const int w = (icon[0] | icon[1] << 8) / 8;
  return icon[4 + y * w + x];
}

// Watches a few pixels at every period up to last, as they stand once the game has finished
// with that period (it is waiting for a later one). Periods after the game's last wait are
// not seen.
class PixelWatch {
 public:
  PixelWatch(VirtualHost& host, const Screen& screen, std::int64_t last,
             std::vector<std::pair<int, int>> points)
      : points_(std::move(points)) {
    for (std::int64_t p = 0; p <= last; ++p)
      host.AddCheckpoint(p);
    host.SetCheckpointCallback([this, &screen](std::int64_t period) {
      std::vector<std::uint8_t> sample;
      for (const auto& [x, y] : points_)
        sample.push_back(screen.At(x, y));
      samples_.emplace_back(period, std::move(sample));
    });
  }

  // The first period at which point i showed colour, or -1.
  std::int64_t FirstSeen(std::size_t i, int colour) const {
    for (const auto& [period, sample] : samples_) {
      if (sample[i] == colour) return period;
    }
    return -1;
  }
  bool Seen(std::size_t i, int colour) const { return FirstSeen(i, colour) >= 0; }
  // The colour of point i at period, or -1 when that period was not seen.
  int At(std::size_t i, std::int64_t period) const {
    for (const auto& [p, sample] : samples_) {
      if (p == period) return sample[i];
    }
    return -1;
  }

 private:
  std::vector<std::pair<int, int>> points_;
  std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> samples_;
};

// Two silent tones of a tick, so that even the first frame of an animation that follows is
// seen while the game waits (from a silent start the first two tones are queued at once).
inline void QueueTwoSilentTicks(Platform& io) {
  io.PlayTone(30000, 1);
  io.PlayTone(30000, 1);
}

// A tone as the tests compare it: frequency and length in periods.
struct Tone {
  int frequency;
  int length;
  friend bool operator==(const Tone&, const Tone&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Tone& t) {
    return out << t.frequency << " Hz x " << t.length;
  }
};

inline std::vector<Tone> TonesOf(const std::vector<ToneRecord>& records, std::size_t from = 0) {
  std::vector<Tone> tones;
  for (std::size_t i = from; i < records.size(); ++i) {
    tones.push_back({records[i].frequency, records[i].length});
  }
  return tones;
}

}  // namespace plonk::testing

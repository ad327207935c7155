#include "hosts/realtime/picture_scaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace plonk {
namespace {

// Distinct colours in every channel, in a layout with a padding byte on top (like XRGB).
PictureScaler::Colours TestColours() {
  PictureScaler::Colours colours{};
  for (std::uint32_t i = 0; i < 256; ++i)
    colours[i] = (i * 37 % 256) << 16 | (255 - i) << 8 | (i * 101 % 256);
  return colours;
}

Screen::Pixels RandomPicture(std::uint32_t seed) {
  std::mt19937 random(seed);
  Screen::Pixels picture{};
  for (auto& p : picture)
    p = static_cast<std::uint8_t>(random() % 256);
  return picture;
}

std::vector<std::uint32_t> DrawAll(PictureScaler& scaler, const Screen::Pixels& picture) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(scaler.Width()) *
                                 static_cast<std::size_t>(scaler.Height()));
  scaler.Draw(picture, TestColours(), PixelArea{0, 0, scaler.Width(), scaler.Height()}, out.data(),
              scaler.Width());
  return out;
}

int Channel(std::uint32_t c, int shift) {
  return static_cast<int>(c >> shift & 0xFF);
}

// Each window pixel is the game pixels it covers, weighted by how much of it each covers; a
// window pixel inside one game pixel is exactly its colour.
TEST(PictureScaler, EachWindowPixelIsTheGamePixelsItCoversInProportion) {
  const auto colours = TestColours();
  const Screen::Pixels picture = RandomPicture(1);
  for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1280, 960}, std::pair{320, 240},
                             std::pair{1000, 750}, std::pair{640, 400}, std::pair{1440, 1080}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    PictureScaler scaler;
    scaler.Resize(w, h);
    const auto out = DrawAll(scaler, picture);
    int worst = 0;
    int exact = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The window pixel's extent in game pixels, and the model's colour channel by channel.
        const double gx0 = x * 320.0 / w, gx1 = (x + 1) * 320.0 / w;
        const double gy0 = y * 200.0 / h, gy1 = (y + 1) * 200.0 / h;
        double sums[3] = {0, 0, 0};
        for (int gy = static_cast<int>(gy0); gy < std::min(200.0, std::ceil(gy1)); ++gy) {
          for (int gx = static_cast<int>(gx0); gx < std::min(320.0, std::ceil(gx1)); ++gx) {
            const double share = (std::min(gx1, gx + 1.0) - std::max(gx0, 1.0 * gx)) *
                                 (std::min(gy1, gy + 1.0) - std::max(gy0, 1.0 * gy)) /
                                 ((gx1 - gx0) * (gy1 - gy0));
            const std::uint32_t c = colours[picture[static_cast<std::size_t>(gy * 320 + gx)]];
            for (int k = 0; k < 3; ++k)
              sums[k] += share * Channel(c, 8 * k);
          }
        }
        const std::uint32_t got = out[static_cast<std::size_t>(y * w + x)];
        const bool inside =
            std::floor(gx0) == std::ceil(gx1) - 1 && std::floor(gy0) == std::ceil(gy1) - 1;
        for (int k = 0; k < 3; ++k) {
          const int error = std::abs(Channel(got, 8 * k) - static_cast<int>(std::lround(sums[k])));
          worst = std::max(worst, error);
          if (inside) {
            ASSERT_EQ(error, 0) << "pixel " << x << "," << y;
          }
        }
        exact += inside ? 1 : 0;
      }
    }
    // The two-step blend (columns, then rows) rounds twice and weighs in 256ths.
    EXPECT_LE(worst, 2);
    EXPECT_GE(exact, w * h / 3);
  }
}

// Where the window is read back game pixel by game pixel (at each game pixel's centre), it
// shows the picture's own colours exactly, at every size of two window pixels per game pixel
// or more (below that a window pixel around a centre may straddle an edge).
TEST(PictureScaler, GamePixelCentresShowTheirColourExactly) {
  const auto colours = TestColours();
  const Screen::Pixels picture = RandomPicture(2);
  for (int h = 480; h <= 1440; h += 37) {
    const int w = h * 4 / 3;
    PictureScaler scaler;
    scaler.Resize(w, h);
    const auto out = DrawAll(scaler, picture);
    for (int gy = 0; gy < 200; ++gy) {
      for (int gx = 0; gx < 320; ++gx) {
        const int x = static_cast<int>((gx + 0.5) * w / 320);
        const int y = static_cast<int>((gy + 0.5) * h / 200);
        ASSERT_EQ(out[static_cast<std::size_t>(y * w + x)],
                  colours[picture[static_cast<std::size_t>(gy * 320 + gx)]])
            << w << "x" << h << " game pixel " << gx << "," << gy;
      }
    }
  }
}

TEST(PictureScaler, BlendWeighsEachChannelAndKeepsEqualColours) {
  EXPECT_EQ(PictureScaler::Blend(0x00FF8000u, 0x00FF8000u, 77), 0x00FF8000u);
  EXPECT_EQ(PictureScaler::Blend(0xFFFFFFFFu, 0x00000000u, 128), 0x80808080u);
  EXPECT_EQ(PictureScaler::Blend(0x10203040u, 0x90A0B0C0u, 0), 0x10203040u);
  EXPECT_EQ(PictureScaler::Blend(0x00000000u, 0x00FF00FFu, 64), 0x00400040u);
}

// Redrawing only the changed areas of a new picture over the old one gives exactly what
// drawing the whole new picture gives.
TEST(PictureScaler, RedrawingTheChangedAreasEqualsDrawingAll) {
  const auto colours = TestColours();
  Screen::Pixels before = RandomPicture(3);
  struct Change {
    const char* what;
    std::vector<PixelArea> boxes;  // filled with a new colour
  };
  const std::vector<Change> changes = {
      {"nothing", {}},
      {"one pixel at a corner", {{319, 199, 320, 200}}},
      {"ball and paddle", {{100, 90, 106, 95}, {150, 180, 198, 192}}},
      {"a row in each of twenty bands", {}},
      {"the whole screen", {{0, 0, 320, 200}}},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    Screen::Pixels after = before;
    auto boxes = change.boxes;
    if (boxes.empty() && change.what[0] == 'a') {
      for (int band = 0; band < 20; ++band)
        boxes.push_back({band * 7, band * 10, band * 7 + 30, band * 10 + 1});
    }
    for (const auto& box : boxes) {
      for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
          auto& p = after[static_cast<std::size_t>(y * 320 + x)];
          p = static_cast<std::uint8_t>(p + 1);
        }
    }
    std::array<PixelArea, kMaxAreas> areas;
    const int count = ChangedAreas(before, after, areas);
    EXPECT_EQ(count == 0, boxes.empty());
    EXPECT_LE(count, kMaxAreas);
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1000, 750}}) {
      PictureScaler scaler;
      scaler.Resize(w, h);
      auto window = DrawAll(scaler, before);
      for (int i = 0; i < count; ++i) {
        scaler.Draw(after, colours, scaler.Showing(areas[static_cast<std::size_t>(i)]),
                    window.data(), w);
      }
      EXPECT_EQ(window, DrawAll(scaler, after)) << w << "x" << h;
    }
  }
}

TEST(PictureScaler, ChangedAreasHoldEveryChangeAndLittleElse) {
  Screen::Pixels before{};
  Screen::Pixels after{};
  after[static_cast<std::size_t>(92 * 320 + 101)] = 53;  // the ball
  after[static_cast<std::size_t>(93 * 320 + 103)] = 53;
  for (int x = 150; x < 198; ++x)
    after[static_cast<std::size_t>(191 * 320 + x)] = 10;  // the paddle's outline
  std::array<PixelArea, kMaxAreas> areas;
  ASSERT_EQ(ChangedAreas(before, after, areas), 2);
  EXPECT_EQ(areas[0], (PixelArea{101, 92, 104, 94}));
  EXPECT_EQ(areas[1], (PixelArea{150, 191, 198, 192}));
  EXPECT_EQ(ChangedAreas(after, after, areas), 0);
}

}  // namespace
}  // namespace plonk

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/output_file.hpp"
#include "media/video_picture.hpp"
#include "media/video_reader.hpp"
#include "media/video_writer.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

// Every palette index in a block of 20x12 game pixels, and a pixel-wide checker in the last
// rows, where neighbouring game pixels share chroma samples.
Screen::Pixels AllColours() {
  Screen::Pixels pixels{};
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const int index = y < 192 ? (y / 12) * 16 + x / 20 : ((x + y) % 2 == 0 ? 15 : 1);
      pixels[y * Screen::kWidth + x] = static_cast<std::uint8_t>(index);
    }
  }
  return pixels;
}

TEST(VideoPicture, EachGamePixelIsABlockOfFiveBySix) {
  const Screen::Pixels pixels = AllColours();
  std::vector<std::uint8_t> y(kVideoWidth * kVideoHeight), u(y.size() / 4), v(y.size() / 4);
  DrawVideoFrame(pixels,
                 {y.data(), u.data(), v.data(), kVideoWidth, kVideoWidth / 2, kVideoWidth / 2});
  const auto& palette = VideoPalette();
  for (int fy = 0; fy < kVideoHeight; fy += 7) {
    for (int fx = 0; fx < kVideoWidth; fx += 3) {
      const std::uint8_t index = pixels[fy / 6 * Screen::kWidth + fx / 5];
      ASSERT_EQ(y[fy * kVideoWidth + fx], palette[index].y) << fx << "," << fy;
    }
  }
  // Chroma column 2 covers frame columns 4 and 5: game pixels 0 and 1 of the checker.
  const int row = 195 * 3;
  const Yuv8 a = palette[pixels[195 * Screen::kWidth]],
             b = palette[pixels[195 * Screen::kWidth + 1]];
  EXPECT_EQ(u[row * kVideoWidth / 2 + 2], (a.u + b.u + 1) / 2);
  EXPECT_EQ(v[row * kVideoWidth / 2 + 2], (a.v + b.v + 1) / 2);
  EXPECT_EQ(u[row * kVideoWidth / 2 + 1], a.u);
  // Drawn over the picture before, only the changed rows: the same planes as drawn afresh.
  Screen::Pixels moved = pixels;
  moved[100 * Screen::kWidth + 7] = 40;
  moved[199 * Screen::kWidth + 319] = 41;
  std::vector<std::uint8_t> y2(y.size()), u2(u.size()), v2(v.size());
  DrawVideoFrame(moved,
                 {y2.data(), u2.data(), v2.data(), kVideoWidth, kVideoWidth / 2, kVideoWidth / 2});
  DrawVideoFrame(moved,
                 {y.data(), u.data(), v.data(), kVideoWidth, kVideoWidth / 2, kVideoWidth / 2},
                 &pixels);
  EXPECT_TRUE(y == y2 && u == u2 && v == v2);
  // Black and white at the limited range's ends.
  EXPECT_EQ(palette[0].y, 16);
  EXPECT_EQ(palette[15].y, 235);
  EXPECT_EQ(palette[15].u, 128);
}

class VideoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plonk-video-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(VideoFile, EveryColourComesBackAndEveryFrameIsThere) {
  const Screen::Pixels colours = AllColours();
  Screen::Pixels shifted{};
  for (std::size_t i = 0; i < shifted.size(); ++i)
    shifted[i] = static_cast<std::uint8_t>(colours[i] + 37);
  std::vector<float> tone(48000 / 10);  // 0.1 s of a 1 kHz square wave
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = (i / 24) % 2 == 0 ? 0.25f : -0.25f;

  const fs::path path = dir_ / "v.mp4";
  VideoWriter writer(path);
  writer.AddFrame(colours);
  writer.RepeatFrame(2);
  writer.AddSound(tone);
  writer.AddFrame(shifted);
  writer.RepeatFrame(2);
  writer.AddSound(std::vector<float>(6 * 800 - tone.size(), 0.0f));
  writer.Close();

  const testing::DecodedVideo video = testing::ReadVideo(path, {0, 2, 3, 5});
  ASSERT_EQ(video.error, "");
  EXPECT_EQ(video.videoCodec, "h264");
  EXPECT_EQ(video.pixelFormat, "yuv420p");
  EXPECT_EQ(video.width, 1600);
  EXPECT_EQ(video.height, 1200);
  EXPECT_EQ(video.rateNum * 1, 60 * video.rateDen);
  ASSERT_EQ(video.frames, 6);
  EXPECT_EQ(video.pts, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
  // Every colour at once is the codec's hardest picture: each level within a few steps.
  for (std::int64_t k : {0, 2})
    EXPECT_LE(testing::LargestError(video.kept.at(k), colours), 6) << k;
  for (std::int64_t k : {3, 5})
    EXPECT_LE(testing::LargestError(video.kept.at(k), shifted), 6) << k;

  EXPECT_EQ(video.audioCodec, "aac");
  EXPECT_EQ(video.sampleRate, 48000);
  EXPECT_EQ(video.channels, 1);
  // The sound as long as the frames, give or take the last AAC frame's padding.
  EXPECT_GE(video.sound.size(), 6u * 800);
  EXPECT_LT(video.sound.size(), 6u * 800 + 1024);
  int crossings = 0;
  for (std::size_t i = 1000; i < 4000; ++i)
    crossings += (video.sound[i - 1] < 0) != (video.sound[i] < 0);
  EXPECT_NEAR(crossings, 125, 3);  // 1 kHz over 1/16 s: 125 crossings
}

TEST_F(VideoFile, FailuresNameTheFile) {
  try {
    VideoWriter writer(dir_);
    FAIL() << "wrote a video over a directory";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("cannot create " + dir_.string() + ": ", 0), 0u)
        << error.what();
  }
  try {
    VideoWriter writer("/dev/full");
    for (int i = 0; i < 30; ++i)
      writer.AddFrame(AllColours());
    writer.Close();
    FAIL() << "a full disk took the video";
  } catch (const OutputError& error) {
    EXPECT_STREQ(error.what(), "cannot write /dev/full: No space left on device");
  }
}

}  // namespace
}  // namespace plonk

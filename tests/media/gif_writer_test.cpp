/*
 * Tests the GIF writer from the rectangle of changed pixels up to whole films on disk, and how GIF
 * and PNG output behave when writing fails. Films are read back with ReadGif, which gives each
 * frame's stored rectangle and delay and the whole picture shown after it, so both the storage and
 * the visible result can be checked. A film has to be closed before it is read back. The full-disk
 * cases use /dev/full, a Linux device that opens but refuses writes, and are skipped where it does
 * not exist.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gif_reader.hpp"
#include "media/file_palette.hpp"
#include "media/gif_writer.hpp"
#include "media/output_file.hpp"
#include "media/png_writer.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;
using testing::AsVector;
using testing::ReadGif;

// A row names the pixels to alter in a copy of the picture and the rectangle that must come out.
// Both edges count in the size: x from 5 to 201 and y from 10 to 150 give a width of 197 and a
// height of 141.
struct ChangedCase {
  const char* what;
  std::vector<std::pair<int, int>> changed;  // (x, y)
  Rect rect;
};

// Single pixels at the corners and on either side of the eight-pixel words the scan compares,
// and spreads that make the rectangle span them.
TEST(GifRect, IsTheSmallestRectangleHoldingEveryChange) {
  // With words of eight pixels, x 7 and 8 lie in neighbouring words, 15 ends a word, and 312 to
  // 319 are the last word of a row. No change gives a rectangle of zeros, which Empty() must
  // report.
  const std::vector<ChangedCase> cases = {
      {"nothing", {}, {0, 0, 0, 0}},
      {"top left", {{0, 0}}, {0, 0, 1, 1}},
      {"bottom right", {{319, 199}}, {319, 199, 1, 1}},
      {"word edges", {{7, 50}, {8, 50}}, {7, 50, 2, 1}},
      {"last pixel of a word", {{15, 3}}, {15, 3, 1, 1}},
      {"first of the last word", {{312, 3}}, {312, 3, 1, 1}},
      {"two corners", {{0, 199}, {319, 0}}, {0, 0, 320, 200}},
      {"diagonal", {{100, 20}, {120, 30}, {110, 40}}, {100, 20, 21, 21}},
      {"left in a lower row", {{200, 10}, {5, 90}, {201, 150}}, {5, 10, 197, 141}},
  };
  auto before = std::make_unique<Screen::Pixels>();
  for (std::size_t i = 0; i < before->size(); ++i)
    (*before)[i] = static_cast<std::uint8_t>(i * 31 % 251);
  for (const ChangedCase& c : cases) {
    // Each row starts from a fresh copy, so changes do not pile up. Flipping the top bit alters
    // any value, so a listed pixel is sure to differ.
    auto after = std::make_unique<Screen::Pixels>(*before);
    for (const auto& [x, y] : c.changed)
      (*after)[y * Screen::kWidth + x] ^= 0x80;
    const Rect rect = ChangedRect(*before, *after);
    EXPECT_EQ(rect.left, c.rect.left) << c.what;
    EXPECT_EQ(rect.top, c.rect.top) << c.what;
    EXPECT_EQ(rect.width, c.rect.width) << c.what;
    EXPECT_EQ(rect.height, c.rect.height) << c.what;
    EXPECT_EQ(rect.Empty(), c.changed.empty()) << c.what;
  }
}

class GifWriterTest : public ::testing::Test {
 protected:
  // The process number and the test's name keep tests that run side by side out of each other's
  // files. The directory is removed first in case an earlier process with the same number left one
  // behind.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("plonk-gif-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // GoogleTest runs this after a failed or skipped test body too, so no films stay behind.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(GifWriterTest, MergesRepeatsAndStoresChangedRectanglesOverTheFrameBefore) {
  // Here a holds x + y modulo 256. The block that b sets to 200 has values from 50 to 59 in a, and
  // the two pixels c sets to 1 and 2 have 49 and 144, so each of these writes is a real change.
  auto a = std::make_unique<Screen::Pixels>();
  for (std::size_t i = 0; i < a->size(); ++i)
    (*a)[i] = static_cast<std::uint8_t>(i % 320 + i / 320);
  auto b = std::make_unique<Screen::Pixels>(*a);
  for (int y = 40; y < 44; ++y)
    for (int x = 10; x < 17; ++x)
      (*b)[y * Screen::kWidth + x] = 200;
  auto c = std::make_unique<Screen::Pixels>(*b);
  (*c)[5 * Screen::kWidth + 300] = 1;
  (*c)[150 * Screen::kWidth + 250] = 2;

  const fs::path path = dir_ / "film.gif";
  // The 2 is the time of one frame in hundredths of a second. A repeat is not stored but lengthens
  // the frame before it: a is shown 1 + 1 + 3 times, which gives a delay of 10, and c twice, which
  // gives 4.
  GifWriter writer(path, 2);
  writer.AddFrame(*a);
  writer.AddFrame(*a);    // merged by comparison
  writer.RepeatFrame(3);  // merged by the caller's word
  writer.AddFrame(*b);
  writer.AddFrame(*c);
  writer.AddFrame(*c);
  writer.AddFrame(*a);  // back to the first picture: a change like any other
  writer.Close();

  const testing::DecodedGif gif = ReadGif(path);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.version, "GIF89a");
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  EXPECT_EQ(gif.loops, 0) << "loops for ever";
  ASSERT_EQ(gif.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(gif.palette[i].Red, FilePalette()[i].r) << i;
    EXPECT_EQ(gif.palette[i].Green, FilePalette()[i].g) << i;
    EXPECT_EQ(gif.palette[i].Blue, FilePalette()[i].b) << i;
  }

  ASSERT_EQ(gif.frames.size(), 4u);
  const std::vector<int> delays = {10, 2, 4, 2};
  // A rectangle covers what differs from the picture just before, not from the first one. The
  // pixels (300, 5) and (250, 150) of c span 51 by 146; going back to a undoes them and the block
  // as well, so the last rectangle runs from x 10 to 300 and is 291 wide.
  const std::vector<Rect> rects = {
      {0, 0, 320, 200}, {10, 40, 7, 4}, {250, 5, 51, 146}, {10, 5, 291, 146}};
  const std::vector<const Screen::Pixels*> shown = {a.get(), b.get(), c.get(), a.get()};
  for (std::size_t i = 0; i < gif.frames.size(); ++i) {
    const testing::GifFrame& frame = gif.frames[i];
    EXPECT_EQ(frame.delay, delays[i]) << i;
    // A frame that stores just a rectangle relies on the earlier picture staying in place, so the
    // disposal must leave it there. With no transparent colour, each stored pixel replaces the one
    // below it.
    EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT) << i;
    EXPECT_EQ(frame.transparent, NO_TRANSPARENT_COLOR) << i;
    EXPECT_EQ(frame.rect.left, rects[i].left) << i;
    EXPECT_EQ(frame.rect.top, rects[i].top) << i;
    EXPECT_EQ(frame.rect.width, rects[i].width) << i;
    EXPECT_EQ(frame.rect.height, rects[i].height) << i;
    // The canvas is the picture after this frame has been laid over the earlier ones, so it must
    // equal the full screen and not just match inside the rectangle.
    EXPECT_EQ(frame.canvas, AsVector(*shown[i])) << i;
  }
}

TEST_F(GifWriterTest, AStillLongerThanOneDelayGoesOnInWholeFrames) {
  // make_unique clears both arrays, so a differs from b in this one pixel, which is enough for b
  // to start a new frame.
  auto a = std::make_unique<Screen::Pixels>();
  (*a)[0] = 9;
  auto b = std::make_unique<Screen::Pixels>();
  const fs::path path = dir_ / "still.gif";
  GifWriter writer(path, 2);
  writer.AddFrame(*a);
  // A GIF delay has 16 bits, at most 65535, and a piece must hold whole frames of 2, so the
  // longest is 65534. The still lasts 70001 frames with the one added first: 140002 - 2 x 65534 =
  // 8934.
  writer.RepeatFrame(70000);  // 140002 hundredths: 65534 + 65534 + 8934
  writer.AddFrame(*b);
  writer.Close();

  const testing::DecodedGif gif = ReadGif(path);
  ASSERT_TRUE(gif.ok);
  ASSERT_EQ(gif.frames.size(), 4u);
  EXPECT_EQ(gif.frames[0].delay, 65534);
  EXPECT_EQ(gif.frames[1].delay, 65534);
  EXPECT_EQ(gif.frames[2].delay, 8934);
  EXPECT_EQ(gif.frames[3].delay, 2);
  // A GIF delay belongs to an image, so the rest of the still needs further images though nothing
  // changes. One pixel is the smallest, and it must repeat the colour already there to leave the
  // canvas as it was.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(gif.frames[i].rect.width * gif.frames[i].rect.height, 1) << i;
    EXPECT_EQ(gif.frames[i].canvas, AsVector(*a)) << i;
  }
  EXPECT_EQ(gif.frames[3].canvas, AsVector(*b));
}

TEST_F(GifWriterTest, FailuresNameTheFile) {
  // The parent directory does not exist, so the constructor itself must throw, before any frame is
  // added.
  const fs::path missing = dir_ / "no-such-dir" / "x.gif";
  try {
    GifWriter writer(missing, 2);
    FAIL() << "created in a missing directory";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot create " + missing.string() + ": No such file or directory");
  }

  // The skip stands after the first half so that the missing directory is still checked on systems
  // without this device.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  auto pixels = std::make_unique<Screen::Pixels>();
  try {
    GifWriter writer("/dev/full", 2);
    // From the second pass on, a frame differs from the one before in one pixel, so none is merged
    // away. Output may be buffered and the error may come late, so the constructor, the frames and
    // Close share one try.
    for (int i = 0; i < 64; ++i) {
      (*pixels)[i] = static_cast<std::uint8_t>(i);
      writer.AddFrame(*pixels);
    }
    writer.Close();
    FAIL() << "wrote to a full device";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write /dev/full: No space left on device");
  }
}

// A film (and tones.txt, through the same OutputFile) stops at its stated size with an error
// naming it, keeping what it had; up to that size it is written as ever.
TEST_F(GifWriterTest, AFilmStopsAtItsLimit) {
  auto pixels = std::make_unique<Screen::Pixels>();
  // Writes 40 frames that differ from one another, as i * 17 modulo 256 does not repeat within 40
  // steps. The pixels it touches are set afresh from at and i, and the others stay 0, so each call
  // makes the same film whatever the last call left in the shared buffer. The size comparisons
  // below depend on that.
  const auto film = [&](const fs::path& path, std::uint64_t limit) {
    GifWriter writer(path, 2, limit);
    for (int i = 0; i < 40; ++i) {
      for (std::size_t at = 0; at < pixels->size(); at += 7)
        (*pixels)[at] = static_cast<std::uint8_t>(at * 31 + static_cast<std::size_t>(i) * 17);
      writer.AddFrame(*pixels);
    }
    writer.Close();
  };
  film(dir_ / "whole.gif", kMostFileBytes);
  const std::uintmax_t whole = fs::file_size(dir_ / "whole.gif");
  ASSERT_TRUE(ReadGif(dir_ / "whole.gif").ok);
  // The limit is inclusive: a film of exactly this many bytes must still be written in full.
  film(dir_ / "just.gif", whole);
  EXPECT_EQ(fs::file_size(dir_ / "just.gif"), whole);

  const fs::path cut = dir_ / "cut.gif";
  try {
    film(cut, whole / 2);
    FAIL() << "a film went past its limit";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + cut.string() + ": it would pass " +
                                             std::to_string(whole / 2) +
                                             " bytes, the most the runner writes to one file");
  }
  // The writer was destroyed as the error left film, so the size is final here. file_size throws
  // for a missing file, so this also requires that the part already written was kept.
  EXPECT_LE(fs::file_size(cut), whole / 2);
}

// Linux lists a process's open descriptors as the entries of this directory. The count includes
// the descriptor that reads the directory itself, which cancels out when two counts are compared.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A plain function pointer is enough, since the lambdas capture nothing. Each does its whole job
// within one call, so descriptors can be counted before and after it.
struct FullDiskCase {
  const char* what;
  void (*write)(const Screen::Pixels& pixels);
};

// Each writer on a full disk throws naming the file and the reason, and leaves no descriptor
// or library handle open behind it.
TEST(Writers, AFullDiskIsToldAndKeepsNothingOpen) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  const std::vector<FullDiskCase> cases = {
      {"png", [](const Screen::Pixels& pixels) { WriteFile("/dev/full", EncodePng(pixels)); }},
      {"gif",
       [](const Screen::Pixels& pixels) {
         // When a call throws, the writer goes out of scope without a completed Close, so its
         // destructor has to release the file and the library handle.
         GifWriter writer("/dev/full", 2);
         auto frame = std::make_unique<Screen::Pixels>(pixels);
         // Each pass flips bits in a different pixel, so no frame is merged away. The last index
         // is 63 x 997 = 62811, inside the 64000 pixels.
         for (int i = 0; i < 64; ++i) {
           (*frame)[static_cast<std::size_t>(i) * 997] ^= 0x5a;
           writer.AddFrame(*frame);
         }
         writer.Close();
       }},
  };
  auto pixels = std::make_unique<Screen::Pixels>();
  for (std::size_t i = 0; i < pixels->size(); ++i)
    (*pixels)[i] = static_cast<std::uint8_t>(i * 7 % 253);
  for (const FullDiskCase& c : cases) {
    // Counted afresh for each writer, so a descriptor left by one does not make the next fail too.
    const std::size_t before = OpenDescriptors();
    try {
      c.write(*pixels);
      // ADD_FAILURE lets the loop go on; FAIL would leave the test before the descriptor check and
      // the remaining writers.
      ADD_FAILURE() << c.what << ": wrote to a full device";
    } catch (const OutputError& error) {
      // The reason is the system's or, where giflib lost errno, giflib's own.
      EXPECT_EQ(std::string(error.what()).rfind("cannot write /dev/full: ", 0), 0u)
          << c.what << ": " << error.what();
    }
    // By now unwinding has destroyed whatever the writer's call had created, so a higher count
    // means a descriptor was left open.
    EXPECT_EQ(OpenDescriptors(), before) << c.what;
  }
}

}  // namespace
}  // namespace plonk

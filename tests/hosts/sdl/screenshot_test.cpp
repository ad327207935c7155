/*
 * Checks how screenshots are named and written, how their folder is made ready, and how the window
 * title tells of them. The first two tests work on real files in a temporary folder named by the
 * process id, and remove it when they reach their end. Both tests compare whole error messages, so
 * the wording and the system's reason after the colon are part of what is checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/sdl/input/window_events.hpp"
#include "hosts/sdl/window/screenshot.hpp"
#include "media/png_writer.hpp"

namespace plonk {
namespace {

// Shots taken in the same second get -2, -3...; none replaces another; each is the runner's
// PNG of the picture; a folder that cannot be written is said so.
TEST(Screenshot, NamesBySecondWithSuffixesAndWritesTheRunnersPng) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("plonk-shots-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Screen::Pixels pixels{};
  // One pixel differs from the rest, so a blank picture written in its place would not compare
  // equal.
  pixels[5] = 7;
  std::tm local{};
  // std::tm counts years from 1900 and months from 0: 126 and 11 are December 2026, the 202612 in
  // the names below.
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 24;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 3;
  // Negative leaves it to mktime to find whether summer time holds, so 09:05:03 stays the local
  // time in any zone.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  std::vector<std::string> names;
  // The same time goes in on each pass, so the second and third shots find their plain name taken.
  for (int i = 0; i < 3; ++i) {
    std::string error;
    const auto path = SaveShot(folder, pixels, when, error);
    ASSERT_TRUE(path) << error;
    names.push_back(path->filename().string());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"plonk-20261224-090503.png", "plonk-20261224-090503-2.png",
                                      "plonk-20261224-090503-3.png"}));
  std::ifstream in(folder / names[0], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, EncodePng(pixels));
  std::filesystem::remove_all(folder);

  std::string error;
  EXPECT_FALSE(SaveShot("/nonexistent-folder", pixels, when, error));
  EXPECT_EQ(error, "cannot save a screenshot in /nonexistent-folder: No such file or directory");
}

// --shots DIR is made before the window opens; what cannot be a folder of shots is refused.
TEST(Screenshot, TheShotsFolderIsMadeOrRefusedBeforehand) {
  const auto work =
      std::filesystem::temp_directory_path() / ("plonk-shots-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  // The unnamed stream closes at the end of this statement, so the file is there before the cases
  // run.
  std::ofstream(work / "file") << "x";
  struct Case {
    std::filesystem::path folder;
    const char* reason;  // nullptr: made (or there) and usable
  };
  // The second case lacks two levels of folder, and both must be made; the last two meet a plain
  // file, as the folder itself and as its parent.
  const Case cases[] = {
      {work, nullptr},
      {work / "new" / "deeper", nullptr},
      {work / "file", "Not a directory"},
      {work / "file" / "under", "Not a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = PrepareShotsFolder(c.folder, error);
    EXPECT_EQ(ok, c.reason == nullptr) << c.folder << ": " << error;
    if (c.reason == nullptr) {
      EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << c.folder;
    } else {
      EXPECT_EQ(error, "cannot keep screenshots in " + c.folder.string() + ": " + c.reason);
    }
  }
  std::filesystem::remove_all(work);
}

// The notes share one pair of brackets, paused first and a comma between, and with neither the
// title stays bare.
TEST(WindowTitle, SaysPausedAndTheShotSaved) {
  EXPECT_EQ(WindowTitle("Plonk!", false, ""), "Plonk!");
  EXPECT_EQ(WindowTitle("Plonk!", true, ""), "Plonk! (paused)");
  EXPECT_EQ(WindowTitle("Plonk!", false, "saved a.png"), "Plonk! (saved a.png)");
  EXPECT_EQ(WindowTitle("Plonk!", true, "saved a.png"), "Plonk! (paused, saved a.png)");
  EXPECT_EQ(WindowTitle("Plonk!", false, "screenshot not saved"), "Plonk! (screenshot not saved)");
}

}  // namespace
}  // namespace plonk

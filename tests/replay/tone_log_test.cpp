/*
 * Feeds ToneLog thousands of records and builds the expected text beside it with plain string
 * joins, then compares the finished file byte for byte. The log must be closed before the file is
 * read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "replay/tone_log.hpp"

namespace plonk {
namespace {

namespace fs = std::filesystem;

std::string Decimal(std::int64_t value) {
  // The longest value, the 64-bit minimum, takes 20 characters. to_chars writes no terminator, so
  // the string is built from two pointers.
  char text[24];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Every digit count and both sides of the 32-bit fast path, across more than one block.
TEST(ToneLog, WritesEachToneAsItsFourDecimalNumbers) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> periods = {0,          9,          10,  99,  100, 101,
                                       4294967295, 4294967296, max, min, -1,  -4294967296};
  // Adds 0, 1, 2, then 9, 10, 11 and so on up to 10^17 + 1; p stops at 10^18, before it could
  // overflow.
  for (std::int64_t p = 1; p < 1000000000000000000; p *= 10)
    periods.insert(periods.end(), {p - 1, p, p + 1});
  const fs::path path =
      fs::temp_directory_path() / ("plonk-tone-log-" + std::to_string(::getpid()) + ".txt");
  std::string expected;
  {
    ToneLog log(path);
    for (int round = 0; round < 700; ++round) {  // about 100 kB: the block fills and goes out
      for (std::size_t i = 0; i < periods.size(); ++i) {
        // The last period is paired with the first. At i = 0 the unsigned 0 - 3 wraps and narrows
        // to -3, so a negative length is written too.
        const ToneRecord tone{periods[i], periods[(i + 1) % periods.size()],
                              static_cast<std::int32_t>(i * 997 - 3),
                              static_cast<std::int32_t>(round * 31)};
        log.Add(tone);
        expected += Decimal(tone.queued) + " " + Decimal(tone.start) + " " + Decimal(tone.length) +
                    " " + Decimal(tone.frequency) + "\n";
      }
    }
    log.Close();
  }
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  fs::remove(path);
  EXPECT_GT(written.size(), 65536u);
  // A bare comparison keeps a mismatch from printing both long texts; the byte offset is shown
  // instead.
  EXPECT_TRUE(written == expected)
      << "first difference at byte "
      << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
             written.begin();
}

}  // namespace
}  // namespace plonk

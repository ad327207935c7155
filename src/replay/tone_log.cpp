#include "replay/tone_log.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plonk {
namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of value ending just before end, two a step from the right; returns the first.
template <typename Unsigned>
char* PutDigits(char* end, Unsigned value) {
  char* at = end;
  while (value >= 100) {
    const auto pair = static_cast<std::size_t>(2 * (value % 100));
    value /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  if (value >= 10) {
    *--at = kPairs[2 * value + 1];
    *--at = kPairs[2 * value];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  return at;
}

// The number of decimal digits of value, for value below 10^8; without a loop.
int DigitCount(std::uint32_t value) {
  static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};
  // About log10 from the highest bit (1233 / 4096 ~ log10 2), then one correction. Setting the
  // lowest bit changes no count (powers of ten above 1 are even) and gives 0 its one digit.
  value |= 1;
  const int guess = ((32 - __builtin_clz(value)) * 1233) >> 12;
  return guess + 1 - (value < kPowers[guess] ? 1 : 0);
}

// Two digits as they lie in memory, the first in the low byte.
std::uint64_t Pair(std::uint32_t value) {
  std::uint16_t pair;
  std::memcpy(&pair, kPairs + 2 * value, 2);
  return pair;
}

// value in decimal at out, which has room for 21 bytes; returns the end of the number. Below
// 10^8 (every period of a run shorter than two days, every length and frequency) the eight
// digits are four independent pairs put together in a register, shifted past the leading
// zeros and stored at once: no chain of divisions, and no load of bytes just stored one by
// one, which the processor cannot forward. Larger values go two digits a step.
char* PutNumber(char* out, std::int64_t value) {
  std::uint64_t rest = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    rest = 0 - rest;
  }
  if (std::endian::native == std::endian::little && rest < 100000000) {
    const auto v = static_cast<std::uint32_t>(rest);
    const std::uint32_t high = v / 10000;
    const std::uint32_t low = v % 10000;
    const std::uint64_t digits =
        Pair(high / 100) | Pair(high % 100) << 16 | Pair(low / 100) << 32 | Pair(low % 100) << 48;
    const int count = DigitCount(v);
    const std::uint64_t shown = digits >> (8 * (8 - count));
    std::memcpy(out, &shown, 8);
    return out + count;
  }
  char scratch[40];
  char* const end = scratch + 20;
  const char* first = PutDigits(end, rest);
  std::memcpy(out, first, 20);
  return out + (end - first);
}

}  // namespace

ToneLog::ToneLog(const std::filesystem::path& path)
    : file_(path, kMostFileBytes), block_(std::make_unique_for_overwrite<char[]>(kBlock)) {}

ToneLog::~ToneLog() {
  try {
    Flush();
  } catch (const OutputError&) {
    // The run is already ending on another error; this file stays as far as it got.
  }
}

void ToneLog::Add(const ToneRecord& tone) {
  if (kBlock - used_ < kLongestLine) Flush();
  char* at = block_.get() + used_;
  at = PutNumber(at, tone.queued);
  *at++ = ' ';
  at = PutNumber(at, tone.start);
  *at++ = ' ';
  at = PutNumber(at, tone.length);
  *at++ = ' ';
  at = PutNumber(at, tone.frequency);
  *at++ = '\n';
  used_ = static_cast<std::size_t>(at - block_.get());
}

void ToneLog::Close() {
  Flush();
  file_.Close();
}

void ToneLog::Flush() {
  if (used_ == 0) return;
  const std::size_t size = used_;
  used_ = 0;
  file_.Write(std::string_view(block_.get(), size));
}

}  // namespace plonk

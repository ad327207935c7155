#include "replay/tone_log.hpp"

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

// value in decimal at out, which has room for 21 bytes; returns the end of the number. The
// digits are made in a scratch space and copied in one fixed-size move, which costs less than
// finding their count first. Periods and frequencies fit 32 bits, whose arithmetic is cheaper.
char* PutNumber(char* out, std::int64_t value) {
  std::uint64_t rest = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    rest = 0 - rest;
  }
  char scratch[40];
  char* const end = scratch + 20;
  const char* first =
      rest <= 0xFFFFFFFFu ? PutDigits(end, static_cast<std::uint32_t>(rest)) : PutDigits(end, rest);
  std::memcpy(out, first, 20);
  return out + (end - first);
}

}  // namespace

ToneLog::ToneLog(const std::filesystem::path& path)
    : file_(path), block_(std::make_unique_for_overwrite<char[]>(kBlock)) {}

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

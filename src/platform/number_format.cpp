#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen.hpp"

namespace plonk {

namespace {

constexpr int kSignificant = 7;
// Enough digits to hold every float's exact decimal expansion (the smallest denormal has 105).
constexpr int kExactPrecision = 112;

char* WriteText(char* out, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// Writes value's decimal digits (value >= 0) and returns the end.
char* WriteDigits(char* out, unsigned value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *out++ = digits[--count];
  return out;
}

}  // namespace

int FormatNumber(std::int16_t value, char* out) {
  char* p = out;
  *p++ = value < 0 ? '-' : ' ';
  p = WriteDigits(p, static_cast<unsigned>(std::abs(static_cast<int>(value))));
  *p++ = ' ';
  return static_cast<int>(p - out);
}

int FormatNumber(float value, char* out) {
  char* p = out;
  if (value == 0.0f) return FormatNumber(std::int16_t{0}, out);  // -0 prints like 0 too
  *p++ = std::signbit(value) ? '-' : ' ';
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!std::isfinite(magnitude)) {
    // The game never prints these; keep the output readable.
    p = WriteText(p, std::isnan(magnitude) ? "NaN " : "Inf ");
    return static_cast<int>(p - out);
  }

  // The exact expansion, "d.ddd...e+XX", so that rounding looks at the true eighth digit.
  char exact[kExactPrecision + 16];
  // (printf rather than to_chars: not every C++ library formats floating point with to_chars.)
  const int length = std::snprintf(exact, sizeof exact, "%.*e", kExactPrecision, magnitude);
  char* e = static_cast<char*>(std::memchr(exact, 'e', static_cast<std::size_t>(length)));
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), exact + length, exponent);

  // Seven significant digits, an eighth of 5 or more rounding the seventh up.
  unsigned mantissa = static_cast<unsigned>(exact[0] - '0');
  for (int i = 1; i < kSignificant; ++i)
    mantissa = mantissa * 10 + (exact[1 + i] - '0');
  if (exact[1 + kSignificant] >= '5') ++mantissa;
  if (mantissa == 10000000) {
    mantissa = 1000000;
    ++exponent;
  }

  // Kept digits with trailing zeros dropped; exponent is that of the first digit.
  char digits[kSignificant];
  int count = kSignificant;
  for (int i = kSignificant - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + mantissa % 10);
    mantissa /= 10;
  }
  while (count > 1 && digits[count - 1] == '0')
    --count;
  const int lastExponent = exponent - (count - 1);
  const int integerDigits = exponent + 1;

  if (lastExponent >= -7 && lastExponent <= 7 && integerDigits <= kSignificant) {
    if (integerDigits <= 0) {
      *p++ = '.';
      for (int i = 0; i < -integerDigits; ++i)
        *p++ = '0';
      for (int i = 0; i < count; ++i)
        *p++ = digits[i];
    } else if (integerDigits >= count) {
      for (int i = 0; i < count; ++i)
        *p++ = digits[i];
      for (int i = count; i < integerDigits; ++i)
        *p++ = '0';
    } else {
      for (int i = 0; i < integerDigits; ++i)
        *p++ = digits[i];
      *p++ = '.';
      for (int i = integerDigits; i < count; ++i)
        *p++ = digits[i];
    }
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      for (int i = 1; i < count; ++i)
        *p++ = digits[i];
    }
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    const int shown = std::abs(exponent);
    *p++ = static_cast<char>('0' + shown / 10);
    *p++ = static_cast<char>('0' + shown % 10);
  }
  *p++ = ' ';
  return static_cast<int>(p - out);
}

}  // namespace plonk

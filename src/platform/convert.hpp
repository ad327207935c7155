#pragma once

#include <cstdint>

namespace plonk {

// Largest whole number not above x.
double Floor(double x);
// x with its fraction dropped towards zero.
double Truncate(double x);
// Nearest integer, ties to the even one; outside -32768..32767 it is an "Overflow".
std::int16_t RoundToIntegerRule(double x);
// The same. Every coordinate goes through here, most of them whole already: those are
// returned at once, inline, and only the others take the whole rule.
inline std::int16_t RoundToInteger(double x) {
  if (x >= -32768.0 && x <= 32767.0) {  // false for NaN too
    const int whole = static_cast<int>(x);
    if (static_cast<double>(whole) == x) return static_cast<std::int16_t>(whole);
  }
  return RoundToIntegerRule(x);
}

// The nearest whole number to x as an integer, a tie going to the even one, whatever the
// floating-point rounding mode and without calling libm (every coordinate goes through it).
// x must lie within +-2^52.
constexpr std::int64_t RoundHalfEvenWhole(double x) {
  const auto whole = static_cast<std::int64_t>(x);  // towards zero; x - whole is exact
  const double fraction = x - static_cast<double>(whole);
  // No jump on the size of the fraction: that of a moving coordinate is as good as random, and
  // a mispredicted jump costs more than the whole rule (its sign hardly ever changes).
  const double magnitude = fraction < 0.0 ? -fraction : fraction;
  const std::int64_t away =
      std::int64_t{magnitude > 0.5} | (std::int64_t{magnitude == 0.5} & (whole & 1));
  return fraction < 0.0 ? whole - away : whole + away;
}

// The same as a double. Beyond +-2^52, where every double is whole, and for NaN it returns x.
constexpr double RoundHalfEven(double x) {
  if (!(x > -4503599627370496.0 && x < 4503599627370496.0)) return x;
  return static_cast<double>(RoundHalfEvenWhole(x));
}

}  // namespace plonk

#pragma once

#include <cstdint>

namespace plonk {

// Largest whole number not above x.
double Floor(double x);
// x with its fraction dropped towards zero.
double Truncate(double x);
// Nearest integer, ties to the even one; outside -32768..32767 it is an "Overflow".
std::int16_t RoundToInteger(double x);

// Nearest whole number, a tie going to the even one, whatever the floating-point rounding
// mode and without calling libm (every coordinate goes through it). Beyond +-2^52, where every
// double is whole, and for NaN it returns x.
constexpr double RoundHalfEven(double x) {
  if (!(x > -4503599627370496.0 && x < 4503599627370496.0)) return x;
  auto whole = static_cast<std::int64_t>(x);  // towards zero; x - whole is exact
  const double fraction = x - static_cast<double>(whole);
  const bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) {
    ++whole;
  } else if (fraction < -0.5 || (fraction == -0.5 && odd)) {
    --whole;
  }
  return static_cast<double>(whole);
}

}  // namespace plonk

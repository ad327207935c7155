#include "platform/convert.hpp"

#include <cmath>

#include "platform/errors.hpp"

namespace plonk {

double Floor(double x) {
  return std::floor(x);
}

double Truncate(double x) {
  return std::trunc(x);
}

std::int16_t RoundToIntegerRule(double x) {
  // Checked first so that huge values and NaN never reach the conversion below.
  if (!(x > -32769.0 && x < 32768.0)) OverflowError();
  const auto whole = static_cast<int>(RoundHalfEvenWhole(x));
  if (whole < -32768 || whole > 32767) OverflowError();
  return static_cast<std::int16_t>(whole);
}

}  // namespace plonk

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

std::int16_t RoundToInteger(double x) {
  // Checked first so that huge values and NaN never reach the conversion below.
  if (!(x > -32769.0 && x < 32768.0)) OverflowError();
  // Ties to even without depending on the floating-point rounding mode or calling libm: every
  // coordinate goes through here. x - whole is exact in this range.
  int whole = static_cast<int>(x);  // towards zero
  const double fraction = x - whole;
  const bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) {
    ++whole;
  } else if (fraction < -0.5 || (fraction == -0.5 && odd)) {
    --whole;
  }
  if (whole < -32768 || whole > 32767) OverflowError();
  return static_cast<std::int16_t>(whole);
}

}  // namespace plonk

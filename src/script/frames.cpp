#include "script/frames.hpp"

namespace plonk {

std::int64_t FrameOffset(std::int64_t k, FrameSchedule schedule) {
  // Split so that k * numerator cannot overflow, however long the film.
  const std::int64_t a = schedule.numerator;
  const std::int64_t b = schedule.denominator;
  return k / b * a + k % b * a / b;
}

std::int64_t FramesThrough(std::int64_t offset, FrameSchedule schedule) {
  // Frame k is at or before offset when k * a < (offset + 1) * b; with offset + 1 = q * a + r
  // that is k < q * b + r * b / a.
  const std::int64_t a = schedule.numerator;
  const std::int64_t b = schedule.denominator;
  const std::int64_t q = (offset + 1) / a;
  const std::int64_t r = (offset + 1) % a;
  return q * b + (r == 0 ? 0 : (r * b - 1) / a + 1);
}

}  // namespace plonk

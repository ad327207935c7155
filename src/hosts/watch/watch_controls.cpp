/*
 * Turns keys into watch controls, controls into seek targets and speed steps, and real time into
 * game periods, and writes the title text. A period is kPeriodPitTicks ticks of a clock that runs
 * at kPitRate ticks a second, which is the basis of the conversions. WatchTimeline keeps an
 * anchor, a speed and a pause flag: At turns an instant into a period, and InstantOf goes the
 * other way. It has no lock of its own, so threads that share one must hold theirs around each
 * call.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hosts/watch/watch.hpp"
#include "platform/timing.hpp"
#include "script/frames.hpp"

namespace plonk {

WatchControl WatchControlOf(const Key& key) {
  switch (key.kind) {
    case KeyKind::Space:
      return WatchControl::PauseOrGo;
    case KeyKind::Left:
      return WatchControl::Back5;
    case KeyKind::Right:
      return WatchControl::On5;
    case KeyKind::PageUp:
      return WatchControl::Back60;
    case KeyKind::PageDown:
      return WatchControl::On60;
    case KeyKind::Home:
      return WatchControl::Start;
    case KeyKind::End:
      return WatchControl::End;
    case KeyKind::Escape:
      return WatchControl::Quit;
    case KeyKind::Char:
      switch (key.ch) {
        // A space counts whether it comes as this character or as KeyKind::Space.
        case ' ':
          return WatchControl::PauseOrGo;
        case '.':
          return WatchControl::FrameOn;
        case '-':
          return WatchControl::Slower;
        case '+':
        case '=':
          return WatchControl::Faster;
        case 't':
        case 'T':
          return WatchControl::TakeOver;
        default:
          return WatchControl::None;
      }
    default:
      return WatchControl::None;
  }
}

int SlowerSpeed(int index) {
  // The slowest step, index 0, stays where it is, and an index outside the table is brought back
  // into it.
  return std::clamp(index - 1, 0, static_cast<int>(kWatchSpeeds.size()) - 1);
}

int FasterSpeed(int index) {
  return std::clamp(index + 1, 0, static_cast<int>(kWatchSpeeds.size()) - 1);
}

std::string SpeedText(int index) {
  // An index outside the table throws std::out_of_range here; a negative one becomes huge in the
  // cast and throws too.
  const WatchSpeed speed = kWatchSpeeds.at(static_cast<std::size_t>(index));
  char text[16];
  if (speed.denominator == 1) {
    std::snprintf(text, sizeof text, "x%d", speed.numerator);
  } else {
    std::snprintf(text, sizeof text, "x%d/%d", speed.numerator, speed.denominator);
  }
  return text;
}

std::int64_t WatchPeriodsOf(std::int64_t seconds) {
  // Adding half a period before the division rounds to the nearest for seconds of 0 or more: 5
  // gives 2913. Callers seeking back subtract the result instead of passing negative seconds.
  return (seconds * kPitRate + kPeriodPitTicks / 2) / kPeriodPitTicks;
}

std::int64_t NextFramePeriod(std::int64_t period) {
  // The first of the runner's film frames after period, in its own exact arithmetic.
  return FrameOffset(FramesThrough(period));
}

std::int64_t SeekTarget(WatchControl control, std::int64_t shown, std::int64_t last) {
  // Controls that do not seek keep this value, subject to the clamp below.
  std::int64_t target = shown;
  switch (control) {
    case WatchControl::Back5:
      target = shown - WatchPeriodsOf(5);
      break;
    case WatchControl::On5:
      target = shown + WatchPeriodsOf(5);
      break;
    case WatchControl::Back60:
      target = shown - WatchPeriodsOf(60);
      break;
    case WatchControl::On60:
      target = shown + WatchPeriodsOf(60);
      break;
    case WatchControl::Start:
      target = 0;
      break;
    case WatchControl::End:
      target = last;
      break;
    case WatchControl::FrameOn:
      target = NextFramePeriod(shown);
      break;
    default:
      break;
  }
  // Back5 from period 1000 gives 1000 - 2913 = -1913, which becomes 0. The inner max keeps the
  // upper bound from falling below the lower one, which std::clamp does not allow.
  return std::clamp<std::int64_t>(target, 0, std::max<std::int64_t>(last, 0));
}

std::string WatchTimeText(std::int64_t period) {
  // Tenths of a second to the nearest, period * 2048 * 10 / kPitRate, split so it cannot
  // overflow: 5 s after the start is 2913 periods, 4.99993 s, and reads 00:05.0.
  const std::int64_t cycles = period / kPitRate;
  const std::int64_t rest = period % kPitRate;
  // kPitRate periods last exactly kPeriodPitTicks seconds, so whole cycles convert without
  // rounding and only the rest is rounded.
  const std::int64_t tenths =
      cycles * kPeriodPitTicks * 10 + (rest * kPeriodPitTicks * 10 + kPitRate / 2) / kPitRate;
  char text[32];
  // 834 tenths give 834 / 600 = 1 minute, 83 % 60 = 23 seconds and 4 tenths: 01:23.4.
  std::snprintf(text, sizeof text, "%02lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return text;
}

std::string PositionLine(const WatchView& view, bool endsEarly) {
  std::string line = "replay " + WatchTimeText(view.period) + " / " + WatchTimeText(view.last) +
                     "  " + SpeedText(view.speed);
  // The end takes precedence over a pause, so a paused watch at its end reads "end".
  if (view.atEnd || view.ended) {
    line += "  end";
    if (endsEarly) line += "  recording ends early";
  } else if (view.paused) {
    line += "  paused";
  }
  return line;
}

std::int64_t WatchTimeline::At(std::int64_t nowNanos) const {
  // An instant before the anchor gives the anchor's period, so the result never falls below it.
  if (paused_ || nowNanos <= anchorNanos_) return std::min(anchorPeriod_, last_);
  const WatchSpeed speed = kWatchSpeeds[static_cast<std::size_t>(speed_)];
  // Game nanoseconds since the anchor, then whole periods of 2048/kPitRate s.
  const double gameNanos =
      static_cast<double>(nowNanos - anchorNanos_) * speed.numerator / speed.denominator;
  // Rounded down, so a period counts only once it is reached: at x2, 2.5 real seconds are 5 s of
  // game time, or 2913 periods.
  const double periods = std::floor(gameNanos * static_cast<double>(kPitRate) /
                                    (static_cast<double>(kPeriodPitTicks) * 1e9));
  const double at = static_cast<double>(anchorPeriod_) + periods;
  // Compared as a double before the cast, so a value too large for the integer type is never
  // converted.
  return at >= static_cast<double>(last_) ? last_ : static_cast<std::int64_t>(at);
}

std::int64_t WatchTimeline::InstantOf(std::int64_t period) const {
  // Tested before the pause: a period already reached has an instant even while the timeline
  // stands still.
  if (period <= anchorPeriod_) return anchorNanos_;
  if (paused_ || period > last_) return kForever;
  const WatchSpeed speed = kWatchSpeeds[static_cast<std::size_t>(speed_)];
  // The reverse of At: periods become game time, which is then divided by the speed. At x1/4 a
  // period takes four times as long in real time.
  const double gameNanos = static_cast<double>(period - anchorPeriod_) *
                           static_cast<double>(kPeriodPitTicks) * 1e9 /
                           static_cast<double>(kPitRate);
  // A microsecond late, so that At surely counts the period there despite rounding.
  const double realNanos = std::ceil(gameNanos * speed.denominator / speed.numerator) + 1000;
  // More than a century away (only a hostile period could be) is never, not a value out of range.
  if (realNanos >= 0x1p62) return kForever;
  return anchorNanos_ + static_cast<std::int64_t>(realNanos);
}

void WatchTimeline::Anchor(std::int64_t nowNanos, std::int64_t period) {
  anchorNanos_ = nowNanos;
  anchorPeriod_ = std::clamp<std::int64_t>(period, 0, std::max<std::int64_t>(last_, 0));
}

void WatchTimeline::SetSpeed(std::int64_t nowNanos, int index) {
  // Must come before speed_ changes, since At applies the current speed to all the time since the
  // anchor. Otherwise 10 s played at x1 would count as 40 s after a switch to x4.
  Anchor(nowNanos, At(nowNanos));
  speed_ = std::clamp(index, 0, static_cast<int>(kWatchSpeeds.size()) - 1);
}

void WatchTimeline::SetPaused(std::int64_t nowNanos, bool paused) {
  // At still sees the old flag here. Pausing therefore freezes the period reached so far, and
  // going on starts from the frozen period without counting the time spent paused.
  Anchor(nowNanos, At(nowNanos));
  paused_ = paused;
}

}  // namespace plonk

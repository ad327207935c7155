/*
 * Carries out the operations that involve time: pausing, playing tones, ending the program and
 * reading the clock. They share now_, which advances to whatever the host's Wait returns.
 */
#include "platform/platform.hpp"

#include "platform/host.hpp"

namespace plonk {

void Platform::Pause(std::int32_t seconds) {
  if (seconds < 0) IllegalFunctionCall();
  std::int64_t end = kForever;
  if (seconds > 0) {
    // n / 5 is never a tie, so its nearest integer is (n + 2) / 5.
    const std::int64_t ticks = 18 * std::int64_t{seconds} + (std::int64_t{seconds} + 2) / 5;
    // Counts from the start of the current tick, so the wait ends on a boundary. Five seconds is
    // 90 + 1 = 91 ticks, less the part of the current tick already gone.
    end = kPeriodsPerTick * (now_ / kPeriodsPerTick + ticks);
  }
  host_.Show(screen_);
  now_ = host_.Wait(now_, end, true);
}

void Platform::EndProgram() {
  speaker_.Silence(now_);
  host_.ToneCut(now_);
  host_.Ending(now_);
  throw ProgramEnded{};
}

void Platform::PlayTone(int frequency, double duration) {
  const std::int32_t length = Speaker::ToneLength(frequency, duration);
  if (duration == 0.0) {
    speaker_.Silence(now_);
    host_.ToneCut(now_);
    return;
  }
  if (length == 0) return;
  const std::int64_t opensAt = speaker_.QueueOpensAt(now_);
  if (opensAt > now_) {
    host_.Show(screen_);
    now_ = host_.Wait(now_, opensAt, false);
  }
  host_.ToneQueued(speaker_.Queue(now_, frequency, length));
}

float Platform::ReadClock() const {
  std::int64_t hundredths =
      (host_.StartHundredths() + PeriodsToHundredths(now_)) % kHundredthsPerDay;
  // The % operator keeps the sign of a negative sum, so a day is added to bring it into range.
  if (hundredths < 0) hundredths += kHundredthsPerDay;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace plonk

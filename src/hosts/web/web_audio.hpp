#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/web/tone_changes.hpp"
#include "hosts/web/web_clock.hpp"

namespace plonk {

// The page's sound: the tone schedule as the instants at which the speaker's frequency
// changes, which the page hands to one square-wave oscillator of the browser's audio graph
// (kLatencySeconds later on its audio clock). The browser then renders the sound itself, with no
// script on its audio thread and no wake of the page's for it; the page looks again after each
// wait, where the game may have queued or cut tones.
class WebAudio {
 public:
  // How far behind the game's clock the page plays each change: a tone that starts as it is
  // queued reaches the page as the wait that queued it ends (a few ms late at worst), and the
  // browser renders up to about 10 ms ahead of its audio clock.
  static constexpr double kLatencySeconds = 0.025;
  static constexpr std::size_t kMaxChanges = 2 * ToneSchedule::kCapacity + 1;

  WebAudio(const WebClock& clock, ToneSchedule& tones) : clock_(clock), tones_(tones) {}

  // The changes from the period under way at nowNanos on: false when they are the ones the last
  // call gave (from that period on), so the page can leave what it scheduled alone. Silent after
  // the end and while the player is away.
  bool Update(std::int64_t nowNanos);
  // The latest changes as pairs: the instant on performance.now() (ms), the frequency (Hz).
  std::span<const double> Changes() const {
    return std::span<const double>(changes_.data(), 2 * count_);
  }
  // Whether the latest changes are silent from nowMs (performance.now()) on.
  bool SilentFrom(double nowMs) const;

 private:
  const WebClock& clock_;
  ToneSchedule& tones_;
  std::array<ToneRecord, ToneSchedule::kCapacity> snapshot_{};
  std::array<ToneChange, kMaxChanges> periods_{};
  std::array<double, 2 * kMaxChanges> changes_{};
  std::size_t count_ = 0;
};

}  // namespace plonk

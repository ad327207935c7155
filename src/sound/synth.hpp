#pragma once

#include <cstdint>
#include <span>

#include "platform/speaker.hpp"

namespace plonk {

// Band-limited square-wave synthesis of the speaker's tones: the PIT's own waveform for a tone
// of f Hz (divisor floor(1193180 / f), high for the larger half of the divisor, low for the
// rest), each edge placed at its exact time through a causal (minimum-phase) windowed-sinc
// step, so nothing rings before an edge; a tone that follows silence starts on its nearest
// sample. Silent tones (see IsSilent) are exact silence. Used by the real host's audio callback and
// by the runner's WAV.
class ToneSynth {
 public:
  explicit ToneSynth(double sampleRate);
  ~ToneSynth();
  ToneSynth(const ToneSynth&) = delete;
  ToneSynth& operator=(const ToneSynth&) = delete;

  double SampleRate() const;
  // Places the next sample at this period of the tone timeline (fractional periods).
  void SetPosition(double period);
  double Position() const;
  // Tone periods per output sample; the real host nudges it (by at most 0.5%) to follow the
  // game's clock.
  void SetPeriodsPerSample(double periodsPerSample);

  // Renders the next out.size() samples. tones must be in start order and include every tone
  // that sounds from the current position on (tones that ended earlier are ignored).
  void Render(std::span<const ToneRecord> tones, std::span<float> out);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace plonk

#pragma once

#include <cstddef>
#include <vector>

namespace plonk {

// The band-limited step used for every edge of the speaker's square wave. Its impulse is the
// minimum-phase counterpart of a Kaiser-windowed sinc of kSincTaps samples: the same magnitude
// response, but causal, so an edge never sounds before its time and all of its ringing follows
// it. The step, integrated from that impulse, reaches its final value within kStepTaps samples
// of the edge and is tabulated at kStepPhases + 1 sub-sample phases (the last equals the first
// shifted by one sample, so that linear interpolation between neighbouring phases never leaves
// the table).
inline constexpr int kSincTaps = 128;
inline constexpr int kStepTaps = 128;
inline constexpr int kStepPhases = 256;
inline constexpr double kStepBeta = 9.5;

// The step's cutoff in cycles per sample for a sample rate: about 20 kHz, lowered at low rates
// so that the whole transition band lies below the Nyquist frequency.
double StepCutoff(double sampleRate);

class StepTable {
 public:
  // cutoff in cycles per sample (below 0.5); beta is the Kaiser window's shape; startFloor is
  // the least value of StartRow's first taps, as a fraction of the step's height.
  StepTable(double cutoff, double beta, double startFloor);

  // The step minus the ideal step (1 from tap 0 on), for an edge phase / kStepPhases of a
  // sample before tap 0: kStepTaps values, tap j for the j-th sample from the first one the
  // edge reaches.
  const float* Row(int phase) const {
    return &residual_[static_cast<std::size_t>(phase) * kStepTaps];
  }

  // Row(0) with its first taps raised to at least startFloor: the step for a wave that starts
  // from silence exactly on a sample, so that the start shows on that very sample even where
  // the band-limited step rises slowly over its first few samples (high sample rates).
  const float* StartRow() const { return Row(kStepPhases + 1); }

 private:
  std::vector<float> residual_;
};

}  // namespace plonk

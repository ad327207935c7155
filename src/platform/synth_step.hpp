#pragma once

#include <cstddef>
#include <vector>

namespace plonk {

// The band-limited step used for every edge of the speaker's square wave: a Kaiser-windowed
// sinc, integrated, over kStepTaps samples centred on the edge, tabulated at kStepPhases + 1
// sub-sample phases (the last equals the first shifted by one sample, so that linear
// interpolation between neighbouring phases never leaves the table).
inline constexpr int kStepTaps = 128;
inline constexpr int kStepHalfTaps = kStepTaps / 2;
inline constexpr int kStepPhases = 256;
inline constexpr double kStepBeta = 9.5;

// The step's cutoff in cycles per sample for a sample rate: about 20 kHz, lowered at low rates
// so that the whole transition band lies below the Nyquist frequency.
double StepCutoff(double sampleRate);

class StepTable {
 public:
  // cutoff in cycles per sample (below 0.5); beta is the Kaiser window's shape.
  StepTable(double cutoff, double beta);

  // The step minus the ideal step, for an edge at sub-sample offset phase / kStepPhases before
  // sample kStepHalfTaps of the window: kStepTaps values, tap j for window sample j.
  const float* Row(int phase) const {
    return &residual_[static_cast<std::size_t>(phase) * kStepTaps];
  }

 private:
  std::vector<float> residual_;
};

}  // namespace plonk

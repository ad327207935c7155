#include "platform/synth_step.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plonk {

namespace {

// The modified Bessel function of order 0, by its power series (converges for any x).
double BesselI0(double x) {
  const double q = x * x / 4.0;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

}  // namespace

double StepCutoff(double sampleRate) {
  // With 128 taps and beta 9.5 the transition band is about 4.8% of the rate wide; keeping its
  // top at or below the Nyquist frequency leaves no alias anywhere in the band.
  constexpr double kPreferred = 20500.0;
  constexpr double kHalfTransition = 0.024;
  return std::min(kPreferred / sampleRate, 0.5 - kHalfTransition);
}

StepTable::StepTable(double cutoff, double beta) {
  // The impulse on a grid of kStepPhases points per sample over [-half, half], integrated by
  // Simpson's rule cell by cell, then scaled so that the step ends at exactly 1.
  constexpr int kCells = kStepTaps * kStepPhases;
  constexpr double kCell = 1.0 / kStepPhases;
  const double half = kStepHalfTaps;
  const double windowScale = 1.0 / BesselI0(beta);
  auto impulse = [&](double t) {
    const double r = t / half;
    const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) * windowScale;
    const double arg = 2.0 * cutoff * t;
    const double sinc =
        arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
    return 2.0 * cutoff * sinc * window;
  };
  std::vector<double> step(kCells + 1);
  step[0] = 0.0;
  double left = impulse(-half);
  for (int i = 0; i < kCells; ++i) {
    const double a = -half + i * kCell;
    const double right = impulse(a + kCell);
    step[i + 1] = step[i] + (left + 4.0 * impulse(a + 0.5 * kCell) + right) * kCell / 6.0;
    left = right;
  }
  const double total = step[kCells];

  // Row p, tap j: the step at t = j - half + p / kStepPhases, less the ideal step (1 from the
  // window's middle sample on).
  residual_.resize(static_cast<std::size_t>(kStepPhases + 1) * kStepTaps);
  for (int p = 0; p <= kStepPhases; ++p) {
    for (int j = 0; j < kStepTaps; ++j) {
      const double ideal = j >= kStepHalfTaps ? 1.0 : 0.0;
      residual_[static_cast<std::size_t>(p) * kStepTaps + j] =
          static_cast<float>(step[j * kStepPhases + p] / total - ideal);
    }
  }
}

}  // namespace plonk

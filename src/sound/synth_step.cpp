#include "sound/synth_step.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace plonk {

namespace {

// The minimum-phase impulse is derived on a grid of kGrid points per sample (its spectrum, far
// below the grid's own Nyquist frequency, leaves nothing to alias), through an FFT of kFftSize
// points: 32 times the windowed sinc's length on that grid, which keeps the time aliasing of its
// cepstrum below the stopband.
constexpr int kGrid = 16;
constexpr std::size_t kFftSize = std::size_t{1} << 16;
constexpr int kGridPerPhase = kStepPhases / kGrid;
static_assert(kStepPhases % kGrid == 0);
static_assert(static_cast<std::size_t>(kSincTaps) * kGrid * 32 <= kFftSize);
// The magnitude is bounded below before its logarithm, so that the stopband's zeros stay finite
// (well below the stopband, which lies about 95 dB down).
constexpr double kMagnitudeFloor = 1e-8;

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

// A sequence or its spectrum of kFftSize points, as separate real and imaginary parts (the
// butterflies below run on plain doubles, which the compiler keeps in registers and vectorises).
struct Points {
  std::vector<double> re = std::vector<double>(kFftSize, 0.0);
  std::vector<double> im = std::vector<double>(kFftSize, 0.0);
};

// An in-place forward radix-2 FFT; twiddle holds exp(-2 pi i k / kFftSize) for k < kFftSize / 2.
void Fft(Points& x, const Points& twiddle) {
  const std::size_t n = kFftSize;
  double* re = x.re.data();
  double* im = x.im.data();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  // Each stage's twiddles are gathered first: read in place, with a power-of-two stride, they
  // would all fall into the same few cache sets.
  std::vector<double> wr(n / 2), wi(n / 2);
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t stride = n / len;
    const std::size_t half = len / 2;
    for (std::size_t k = 0; k < half; ++k) {
      wr[k] = twiddle.re[k * stride];
      wi[k] = twiddle.im[k * stride];
    }
    for (std::size_t i = 0; i < n; i += len) {
      double* ar = re + i;
      double* ai = im + i;
      double* br = ar + half;
      double* bi = ai + half;
      for (std::size_t k = 0; k < half; ++k) {
        const double vr = br[k] * wr[k] - bi[k] * wi[k];
        const double vi = br[k] * wi[k] + bi[k] * wr[k];
        br[k] = ar[k] - vr;
        bi[k] = ai[k] - vi;
        ar[k] += vr;
        ai[k] += vi;
      }
    }
  }
}

// The inverse transform, through the forward one of the conjugate.
void InverseFft(Points& x, const Points& twiddle) {
  for (double& v : x.im)
    v = -v;
  Fft(x, twiddle);
  constexpr double kScale = 1.0 / static_cast<double>(kFftSize);
  for (double& v : x.re)
    v *= kScale;
  for (double& v : x.im)
    v *= -kScale;
}

// The Kaiser-windowed sinc on the grid, kSincTaps * kGrid + 1 points, its sum about 1.
std::vector<double> WindowedSinc(double cutoff, double beta) {
  const int points = kSincTaps * kGrid + 1;
  const double half = kSincTaps / 2.0;
  const double windowScale = 1.0 / BesselI0(beta);
  std::vector<double> h(points);
  for (int k = 0; k < points; ++k) {
    const double t = static_cast<double>(k) / kGrid - half;
    const double r = t / half;
    const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) * windowScale;
    const double arg = 2.0 * cutoff * t;
    const double sinc =
        arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
    h[k] = 2.0 * cutoff * sinc * window / kGrid;
  }
  return h;
}

// The minimum-phase impulse with the magnitude response of h, by the real cepstrum: the log
// magnitude's inverse transform, folded onto positive quefrencies, exponentiated back. Returns
// its first `length` grid points.
std::vector<double> MinimumPhase(const std::vector<double>& h, std::size_t length) {
  constexpr std::size_t kHalf = kFftSize / 2;
  Points twiddle;
  for (std::size_t k = 0; k < kHalf; ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / kFftSize;
    twiddle.re[k] = std::cos(angle);
    twiddle.im[k] = std::sin(angle);
  }
  Points x;
  std::copy(h.begin(), h.end(), x.re.begin());
  Fft(x, twiddle);
  // Both spectra below belong to real signals: each upper half mirrors the lower one.
  for (std::size_t k = 0; k <= kHalf; ++k) {
    const double power = x.re[k] * x.re[k] + x.im[k] * x.im[k];
    x.re[k] = 0.5 * std::log(std::max(power, kMagnitudeFloor * kMagnitudeFloor));
    x.im[k] = 0.0;
  }
  for (std::size_t k = kHalf + 1; k < kFftSize; ++k) {
    x.re[k] = x.re[kFftSize - k];
    x.im[k] = 0.0;
  }
  InverseFft(x, twiddle);
  // The cepstrum is real and even: doubling its positive half and dropping the negative one
  // gives the log spectrum of the causal, minimum-phase response.
  for (std::size_t k = 1; k < kHalf; ++k)
    x.re[k] *= 2.0;
  std::fill(x.re.begin() + kHalf + 1, x.re.end(), 0.0);
  std::fill(x.im.begin(), x.im.end(), 0.0);
  Fft(x, twiddle);
  for (std::size_t k = 0; k <= kHalf; ++k) {
    const std::complex<double> v = std::exp(std::complex<double>(x.re[k], x.im[k]));
    x.re[k] = v.real();
    x.im[k] = v.imag();
  }
  for (std::size_t k = kHalf + 1; k < kFftSize; ++k) {
    x.re[k] = x.re[kFftSize - k];
    x.im[k] = -x.im[kFftSize - k];
  }
  InverseFft(x, twiddle);
  return std::vector<double>(x.re.begin(), x.re.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

double StepCutoff(double sampleRate) {
  // With 128 taps and beta 9.5 the transition band is about 4.8% of the rate wide; keeping its
  // top at or below the Nyquist frequency leaves no alias anywhere in the band.
  constexpr double kPreferred = 20500.0;
  constexpr double kHalfTransition = 0.024;
  return std::min(kPreferred / sampleRate, 0.5 - kHalfTransition);
}

StepTable::StepTable(double cutoff, double beta, double startFloor) {
  // The impulse on the grid, then at every phase by six-point Lagrange interpolation (0 before
  // the edge), integrated phase by phase with the trapezoidal rule and scaled so that the step
  // ends at exactly 1 after kStepTaps samples; what the impulse still holds beyond that is far
  // below the stopband.
  constexpr int kNodes = 6;
  constexpr std::size_t kGridPoints = static_cast<std::size_t>(kStepTaps) * kGrid;
  const std::vector<double> impulse =
      MinimumPhase(WindowedSinc(cutoff, beta), kGridPoints + kNodes / 2);
  double weights[kGridPerPhase][kNodes];
  for (int r = 0; r < kGridPerPhase; ++r) {
    const double f = static_cast<double>(r) / kGridPerPhase;
    for (int i = 0; i < kNodes; ++i) {
      weights[r][i] = 1.0;
      for (int m = 0; m < kNodes; ++m) {
        if (m != i) weights[r][i] *= (f - (m - 2)) / static_cast<double>(i - m);
      }
    }
  }
  auto fineImpulse = [&](int q) {
    const int k = q / kGridPerPhase - 2;
    double sum = 0.0;
    for (int i = 0; i < kNodes; ++i) {
      const int at = k + i;
      if (at >= 0 && static_cast<std::size_t>(at) < impulse.size())
        sum += weights[q % kGridPerPhase][i] * impulse[static_cast<std::size_t>(at)];
    }
    return sum;
  };
  constexpr int kFinePoints = kStepTaps * kStepPhases;
  std::vector<double> step(kFinePoints + 1);
  step[0] = 0.0;
  double previous = fineImpulse(0);
  for (int q = 1; q <= kFinePoints; ++q) {
    const double current = fineImpulse(q);
    step[q] = step[q - 1] + 0.5 * (previous + current);
    previous = current;
  }
  const double total = step[kFinePoints];
  for (double& v : step)
    v /= total;
  step[kFinePoints] = 1.0;

  // Row p, tap j: the step at t = j + p / kStepPhases less the ideal step (1 from t = 0 on).
  // Then the start row: the step at whole samples, its first taps raised to startFloor.
  residual_.resize(static_cast<std::size_t>(kStepPhases + 2) * kStepTaps);
  for (int p = 0; p <= kStepPhases; ++p) {
    for (int j = 0; j < kStepTaps; ++j) {
      residual_[static_cast<std::size_t>(p) * kStepTaps + j] =
          static_cast<float>(step[j * kStepPhases + p] - 1.0);
    }
  }
  bool rising = true;
  for (int j = 0; j < kStepTaps; ++j) {
    double v = step[j * kStepPhases];
    rising = rising && v < startFloor;
    if (rising) v = startFloor;
    residual_[static_cast<std::size_t>(kStepPhases + 1) * kStepTaps + j] =
        static_cast<float>(v - 1.0);
  }
}

}  // namespace plonk

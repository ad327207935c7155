#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "media/wav_writer.hpp"
#include "platform/host.hpp"
#include "platform/speaker.hpp"
#include "sound/synth.hpp"
#include "sound/synth_step.hpp"

namespace plonk {
namespace {

constexpr double kRates[] = {48000.0, 44100.0};
constexpr int kRequests[] = {37, 1000, 3000, 7700, 9999};

double PeriodsPerSample(double rate) {
  return kPitHz / (kPeriodPitTicks * rate);
}
double SampleOfPeriod(double period, double rate) {
  return period / PeriodsPerSample(rate);
}

ToneRecord Tone(std::int64_t start, std::int32_t length, int frequency) {
  return ToneRecord{start > 0 ? start - 1 : 0, start, length, frequency};
}

// Renders count samples from period 0 with no latency, as the runner's WAV does, in blocks of
// the given size.
std::vector<float> RenderAll(const std::vector<ToneRecord>& tones, double rate, std::size_t count,
                             std::size_t block = 4096) {
  ToneSynth synth(rate);
  synth.SetPosition(0.0);
  synth.SetPeriodsPerSample(PeriodsPerSample(rate));
  std::vector<float> out(count);
  for (std::size_t done = 0; done < count; done += block) {
    const std::size_t n = std::min(block, count - done);
    synth.Render(tones, std::span<float>(out.data() + done, n));
  }
  return out;
}

// Magnitudes of the positive-frequency bins of a Kaiser-windowed FFT (beta 20: side lobes far
// below anything measured here, main lobe about 6.5 bins either side).
constexpr double kAnalysisBeta = 20.0;
constexpr int kLobeBins = 10;

double BesselI0(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    term *= x * x / 4.0 / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

std::vector<double> Spectrum(const float* samples, std::size_t n) {
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
    x[i] = samples[i] * BesselI0(kAnalysisBeta * std::sqrt(std::max(0.0, 1.0 - r * r)));
  }
  // Iterative radix-2 FFT.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = x[i + k];
        const auto v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        w *= unit;
      }
    }
  }
  std::vector<double> magnitude(n / 2 + 1);
  for (std::size_t i = 0; i <= n / 2; ++i)
    magnitude[i] = std::abs(x[i]);
  return magnitude;
}

struct ToneAnalysis {
  double peakHz = 0;
  // The strongest line that is no harmonic (k * f0, k >= 0, within kLobeBins), relative to the
  // fundamental, in dB: within 0..20 kHz, and over the whole band up to the Nyquist frequency.
  double audibleFloorDb = 0;
  double fullFloorDb = 0;
  float peak = 0;
};

ToneAnalysis Analyse(int request, double rate) {
  constexpr std::size_t kFft = 1 << 16;
  const double f0 = SoundingFrequency(request);
  // The tone starts at period 10; the analysis skips its first 0.1 s.
  const auto skip = static_cast<std::size_t>(SampleOfPeriod(10, rate) + 0.1 * rate);
  const auto length = static_cast<std::int32_t>((skip + kFft) * PeriodsPerSample(rate)) + 10;
  const auto samples = RenderAll({Tone(10, length, request)}, rate, skip + kFft);
  const auto spectrum = Spectrum(samples.data() + skip, kFft);
  const double binHz = rate / kFft;

  ToneAnalysis result;
  for (const float s : samples)
    result.peak = std::max(result.peak, std::abs(s));
  const auto peak = static_cast<std::size_t>(
      std::max_element(spectrum.begin() + 1, spectrum.end()) - spectrum.begin());
  // Parabolic interpolation of the log magnitude around the peak bin.
  const double a = std::log(spectrum[peak - 1]), b = std::log(spectrum[peak]),
               c = std::log(spectrum[peak + 1]);
  result.peakHz = (static_cast<double>(peak) + 0.5 * (a - c) / (a - 2 * b + c)) * binHz;

  double audible = 0, full = 0;
  for (std::size_t i = 0; i < spectrum.size(); ++i) {
    const double hz = static_cast<double>(i) * binHz;
    const double harmonic = std::round(hz / f0) * f0;
    if (std::abs(hz - harmonic) <= kLobeBins * binHz) continue;
    full = std::max(full, spectrum[i]);
    if (hz <= 20000.0) audible = std::max(audible, spectrum[i]);
  }
  result.audibleFloorDb = 20.0 * std::log10(audible / spectrum[peak]);
  result.fullFloorDb = 20.0 * std::log10(full / spectrum[peak]);
  return result;
}

// The game's audible tones, at both usual rates: each sounds at the PIT's frequency, and no
// alias that lands in the audible band (0..20 kHz) comes within 90 dB of the fundamental.
TEST(ToneSynth, TonesSoundAtThePitFrequencyWithoutAudibleAliases) {
  for (const double rate : kRates) {
    for (const int request : kRequests) {
      SCOPED_TRACE(testing::Message() << request << " Hz at " << rate);
      const ToneAnalysis r = Analyse(request, rate);
      const double binHz = rate / (1 << 16);
      EXPECT_NEAR(r.peakHz, SoundingFrequency(request), 0.25 * binHz);
      EXPECT_LT(r.audibleFloorDb, -90.0);
      EXPECT_LE(r.peak, 0.5f);
      std::printf("  %5d Hz at %5.0f: alias floor %7.1f dB (0..20 kHz), %7.1f dB (full band)\n",
                  request, rate, r.audibleFloorDb, r.fullFloorDb);
    }
  }
}

// A pattern of short tones like the game's: audible ones of several frequencies back to back,
// silent ones (30000 Hz and 0 Hz) and gaps.
std::vector<ToneRecord> BusyPattern() {
  std::vector<ToneRecord> tones;
  const int frequencies[] = {440, 30000, 1000, 1000, 2637, 0, 9999, 37, 150, 30000, 5000};
  std::int64_t start = 3;
  for (int i = 0; i < 40; ++i) {
    const int f = frequencies[i % 11];
    const std::int32_t length = 1 + (i * 7) % 17;
    tones.push_back(Tone(start, length, f));
    start += length + (i % 5 == 4 ? 3 : 0);
  }
  return tones;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (const float s : samples)
    peak = std::max(peak, std::abs(s));
  return peak;
}

TEST(ToneSynth, BlockSizeDoesNotChangeTheSamples) {
  const auto tones = BusyPattern();
  for (const double rate : kRates) {
    SCOPED_TRACE(rate);
    const auto count = static_cast<std::size_t>(SampleOfPeriod(tones.back().End() + 5, rate));
    const auto whole = RenderAll(tones, rate, count, count);
    EXPECT_LE(Peak(whole), 0.5f);
    EXPECT_GT(Peak(whole), 0.1f);
    for (const std::size_t block : {1, 7, 512}) {
      SCOPED_TRACE(block);
      const auto blocks = RenderAll(tones, rate, count, block);
      double worst = 0;
      for (std::size_t i = 0; i < count; ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(blocks[i] - whole[i])));
      }
      EXPECT_LE(worst, 1e-6);
    }
  }
}

// The sample on which a tone starting at period `start` begins: round(start * 2048 * rate /
// 1193182), in integers (halves round up).
std::int64_t StartSample(std::int64_t start, std::int64_t rate) {
  constexpr std::int64_t kPit = 1193182;
  return (2 * start * kPeriodPitTicks * rate + kPit) / (2 * kPit);
}

// A silent tone between two audible ones is exact silence once the last edge's step has rung
// out, up to the sample on which the next tone begins, and still takes its full length; so is
// the time after the last tone.
TEST(ToneSynth, SilentTonesAreExactSilence) {
  for (const double rate : kRates) {
    for (const int silent : {30000, 0}) {
      SCOPED_TRACE(testing::Message() << silent << " Hz at " << rate);
      const std::vector<ToneRecord> tones = {Tone(100, 100, 1000), Tone(200, 300, silent),
                                             Tone(500, 100, 1000)};
      const auto count = static_cast<std::size_t>(SampleOfPeriod(700, rate));
      const auto out = RenderAll(tones, rate, count);
      const auto quietFrom = static_cast<std::size_t>(SampleOfPeriod(200, rate)) + kStepTaps + 1;
      const auto quietTo = static_cast<std::size_t>(StartSample(500, static_cast<int>(rate)));
      for (std::size_t i = quietFrom; i < quietTo; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
      EXPECT_NE(out[quietTo], 0.0f);
      const auto endFrom = static_cast<std::size_t>(SampleOfPeriod(600, rate)) + kStepTaps + 1;
      for (std::size_t i = endFrom; i < count; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    }
  }
}

// A tone that starts at period S after silence begins on sample n0 = round(S * 2048 * rate /
// 1193182): every sample before it is exactly 0 and n0 itself is not, even as 16-bit PCM, at any
// rate, for starts whose sample position falls anywhere between two samples (just below and
// just above a half too, where rounding decides). The edges that follow keep the tone's own
// timing, counted from its true start.
TEST(ToneSynth, ToneStartsOnItsSample) {
  for (const int rate : {8000, 22050, 44100, 48000, 192000}) {
    // Starts at a few plain periods, and the periods from 1000 on whose position lies nearest a
    // half below and above.
    std::vector<std::int64_t> starts = {1, 1000, 1234, 4321};
    std::int64_t below = 0, above = 0;
    double belowGap = 1, aboveGap = 1;
    for (std::int64_t s = 1000; s < 3000; ++s) {
      const double x = static_cast<double>(s) * kPeriodPitTicks * rate / kPitHz;
      const double gap = x - std::floor(x) - 0.5;
      if (gap < 0 && -gap < belowGap) belowGap = -gap, below = s;
      if (gap > 0 && gap < aboveGap) aboveGap = gap, above = s;
    }
    ASSERT_LT(std::max(belowGap, aboveGap), 0.01);
    starts.push_back(below);
    starts.push_back(above);
    for (const std::int64_t start : starts) {
      SCOPED_TRACE(testing::Message() << "period " << start << " at " << rate);
      const std::int64_t n0 = StartSample(start, rate);
      // Silence from period 0 on (a silent tone), then the tone.
      const std::vector<ToneRecord> tones = {Tone(0, static_cast<std::int32_t>(start), 0),
                                             Tone(start, 200, 1000)};
      const auto out = RenderAll(tones, rate, static_cast<std::size_t>(n0) + 20000);
      const auto firstNonZero =
          std::find_if(out.begin(), out.end(), [](float s) { return s != 0.0f; }) - out.begin();
      EXPECT_EQ(firstNonZero, n0);
      EXPECT_NE(ToPcm(out[static_cast<std::size_t>(n0)]), 0);
      // Only the first edge moves to n0: once it has rung out the wave is the one a synthesiser
      // started in the middle of the tone plays, in the tone's own phase.
      const std::int64_t k = n0 + 1000;
      ToneSynth mid(rate);
      mid.SetPeriodsPerSample(PeriodsPerSample(rate));
      mid.SetPosition(static_cast<double>(k) * PeriodsPerSample(rate));
      std::vector<float> rest(out.size() - static_cast<std::size_t>(k));
      mid.Render(tones, rest);
      for (std::size_t i = kStepTaps; i < rest.size(); ++i)
        ASSERT_NEAR(rest[i], out[static_cast<std::size_t>(k) + i], 1e-6) << i;
    }
  }
}

TEST(ToneSynth, ConsecutiveTonesKeepTheWavesPhase) {
  const double rate = 48000;
  const auto count = static_cast<std::size_t>(SampleOfPeriod(400, rate));
  const auto one = RenderAll({Tone(100, 200, 1000)}, rate, count);
  const auto split = RenderAll({Tone(100, 37, 1000), Tone(137, 163, 1000)}, rate, count);
  for (std::size_t i = 0; i < count; ++i)
    ASSERT_NEAR(split[i], one[i], 1e-6) << i;
}

// What the real host sees: the list gains tones while it plays, and EndProgram cuts the sounding
// tone. Changes ahead of the rendered position sound as if they had been known from the start.
TEST(ToneSynth, FollowsTheListAsItChanges) {
  const double rate = 44100;
  const auto count = static_cast<std::size_t>(SampleOfPeriod(500, rate));
  const auto playedUpTo = static_cast<std::size_t>(SampleOfPeriod(250, rate));
  auto streamed = [&](const std::vector<ToneRecord>& before, const std::vector<ToneRecord>& after) {
    ToneSynth synth(rate);
    std::vector<float> out(count);
    synth.Render(before, std::span<float>(out.data(), playedUpTo));
    synth.Render(after, std::span<float>(out.data() + playedUpTo, count - playedUpTo));
    return out;
  };
  const std::vector<ToneRecord> first = {Tone(100, 200, 440)};
  const std::vector<ToneRecord> both = {Tone(100, 200, 440), Tone(300, 100, 3000)};
  const std::vector<ToneRecord> cut = {Tone(100, 160, 440)};
  const auto added = streamed(first, both);
  const auto addedRef = RenderAll(both, rate, count);
  const auto cutOff = streamed(first, cut);
  const auto cutRef = RenderAll(cut, rate, count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_NEAR(added[i], addedRef[i], 1e-6) << i;
    ASSERT_NEAR(cutOff[i], cutRef[i], 1e-6) << i;
  }
}

// A jump of the position (the host re-anchoring after a stall) starts the wave afresh there, in
// the tone's own phase: once the old edges have rung out it sounds as a synthesiser that
// started at that position.
TEST(ToneSynth, JumpRestartsTheWaveAtTheNewPosition) {
  const double rate = 48000;
  const std::vector<ToneRecord> tones = {Tone(10, 3000, 700), Tone(3010, 100, 30000)};
  ToneSynth jumped(rate), fresh(rate);
  std::vector<float> a(2000), b(2000);
  jumped.Render(tones, a);
  jumped.SetPosition(1234.5);
  fresh.SetPosition(1234.5);
  jumped.Render(tones, a);
  fresh.Render(tones, b);
  EXPECT_NEAR(jumped.Position(), fresh.Position(), 1e-9);
  for (std::size_t i = kStepTaps; i < a.size(); ++i)
    ASSERT_NEAR(a[i], b[i], 1e-6) << i;
  EXPECT_GT(Peak(b), 0.1f);
  // A jump into the silent tone leaves exact silence.
  jumped.SetPosition(3050);
  jumped.Render(tones, a);
  for (std::size_t i = kStepTaps; i < a.size(); ++i)
    ASSERT_EQ(a[i], 0.0f) << i;
}

}  // namespace
}  // namespace plonk

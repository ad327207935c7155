#include "sound/synth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/timing.hpp"
#include "sound/synth_step.hpp"

namespace plonk {

namespace {

// The wave's levels are +-kLevel; dyadic, so sums of steps come back to exactly 0.
constexpr float kLevel = 0.25f;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// A SetPosition further than this from the running position starts the wave afresh there
// instead of playing every edge in between.
constexpr double kJumpPeriods = 2.0;
// A wave that starts from silence has its first sample at least one step of 16-bit output
// (2^-15 of full scale), so that the runner's WAV shows the start on the very sample.
constexpr double kStartFloor = 1.0 / 32768.0 / kLevel;
// Room for every step still being written: the newest edge reaches kStepTaps + 1 samples ahead
// of the sample being output.
constexpr std::size_t kRingSize = 2 * kStepTaps;
constexpr std::size_t kRingMask = kRingSize - 1;
static_assert((kRingSize & kRingMask) == 0 && kRingSize >= kStepTaps + 2);

// The PIT's mode-3 halves: high for the larger half of the divisor, low for the rest.
std::int64_t HighTicks(std::int64_t divisor) {
  return (divisor + 1) / 2;
}
std::int64_t LowTicks(std::int64_t divisor) {
  return divisor / 2;
}

// The divisor of an audible tone, or 0 for a silent one.
std::int64_t AudibleDivisor(const ToneRecord& tone) {
  if (tone.length <= 0 || IsSilent(tone.frequency) || tone.frequency < 0) return 0;
  const int divisor = ToneDivisor(tone.frequency);
  return divisor >= 2 ? divisor : 0;
}

}  // namespace

struct ToneSynth::Impl {
  explicit Impl(double rate)
      : sampleRate(rate),
        table(StepCutoff(rate), kStepBeta, kStartFloor),
        periodsPerSample(kPitHz / (kPeriodPitTicks * rate)),
        accumulator(kRingSize, 0.0f),
        jumps(kRingSize, 0.0f) {}

  // What sounds from a PIT tick on: the tone covering it (divisor 0 when silent or none) and the
  // tick at which that changes.
  struct Segment {
    const ToneRecord* tone;
    std::int64_t end;
  };

  double SampleAt(std::int64_t tick) const {
    return static_cast<double>(anchorSample) +
           (static_cast<double>(tick) / kPeriodPitTicks - anchorPeriod) / periodsPerSample;
  }
  double TickAt(double sample) const {
    return (anchorPeriod + (sample - static_cast<double>(anchorSample)) * periodsPerSample) *
           kPeriodPitTicks;
  }

  static Segment Find(std::span<const ToneRecord> tones, std::int64_t tick) {
    // Tones are in start order and never overlap, so their ends are in order too.
    const auto it = std::partition_point(tones.begin(), tones.end(), [&](const ToneRecord& t) {
      return t.End() * kPeriodPitTicks <= tick;
    });
    if (it == tones.end()) return {nullptr, kNever};
    const std::int64_t start = it->start * kPeriodPitTicks;
    if (start > tick) return {nullptr, start};
    return {&*it, it->End() * kPeriodPitTicks};
  }

  // Adds a band-limited step of height h at PIT tick `tick`: it reaches the samples from the
  // edge's time on. The part that falls before the next output sample (only after a jump or a
  // late change) is dropped, but its height always lands.
  void Step(std::int64_t tick, float h) {
    const double x = SampleAt(tick);
    const double first = std::ceil(x);
    const double phase = (first - x) * kStepPhases;
    int row = static_cast<int>(phase);
    if (row >= kStepPhases) row = kStepPhases - 1;
    const float weight = static_cast<float>(phase - row);
    Add(static_cast<std::int64_t>(first), table.Row(row), table.Row(row + 1), weight, h);
  }

  // The first step of a wave from silence, at tick `tick`: on the sample nearest its time, which
  // is the first one it reaches.
  void StartStep(std::int64_t tick, float h) {
    const auto first = std::max<std::int64_t>(nextSample, std::llround(SampleAt(tick)));
    Add(first, table.StartRow(), table.StartRow(), 0.0f, h);
  }

  // Adds h times the step between rows a and b (weight of b) from sample `first` on.
  void Add(std::int64_t first, const float* a, const float* b, float weight, float h) {
    const std::int64_t limit = nextSample + static_cast<std::int64_t>(kRingSize);
    int j = static_cast<int>(std::clamp<std::int64_t>(nextSample - first, 0, kStepTaps));
    const int end = static_cast<int>(std::clamp<std::int64_t>(limit - first, 0, kStepTaps));
    // The step in at most two runs, split where it wraps round the ring.
    while (j < end) {
      const std::size_t at = static_cast<std::size_t>(first + j) & kRingMask;
      const int run = std::min(end - j, static_cast<int>(kRingSize - at));
      float* acc = accumulator.data() + at;
      for (int k = 0; k < run; ++k)
        acc[k] += h * (a[j + k] + weight * (b[j + k] - a[j + k]));
      j += run;
    }
    if (first < nextSample) {
      level += h;
    } else if (first < limit) {
      jumps[static_cast<std::size_t>(first) & kRingMask] += h;
    }
  }

  // Moves the wave into segment s at tick t: a tone after silence starts with its high half, a
  // tone after a tone keeps the wave's level and its place within the current half, and silence
  // steps back to 0.
  void Enter(std::int64_t t, Segment s) {
    const std::int64_t divisor = s.tone != nullptr ? AudibleDivisor(*s.tone) : 0;
    if (divisor == 0) {
      if (wave != 0) Step(t, -wave * kLevel);
      wave = 0;
    } else if (wave == 0) {
      StartStep(t, kLevel);
      wave = 1;
      waveDivisor = divisor;
      nextEdge = t + HighTicks(divisor);
    } else if (divisor != waveDivisor) {
      const std::int64_t oldHalf = wave > 0 ? HighTicks(waveDivisor) : LowTicks(waveDivisor);
      const std::int64_t newHalf = wave > 0 ? HighTicks(divisor) : LowTicks(divisor);
      const std::int64_t left = std::clamp<std::int64_t>(nextEdge - t, 0, oldHalf);
      nextEdge = t + (2 * left * newHalf + oldHalf) / (2 * oldHalf);
      waveDivisor = divisor;
    }
    segmentEnd = s.end;
  }

  // Starts the wave at tick t in the tone's own phase (counted from its start), stepping from
  // whatever level it had.
  void Restart(std::int64_t t, Segment s) {
    const std::int64_t divisor = s.tone != nullptr ? AudibleDivisor(*s.tone) : 0;
    int target = 0;
    if (divisor != 0) {
      const std::int64_t cycle = (t - s.tone->start * kPeriodPitTicks) % divisor;
      target = cycle < HighTicks(divisor) ? 1 : -1;
      nextEdge = t + (target > 0 ? HighTicks(divisor) : divisor) - cycle;
      waveDivisor = divisor;
    }
    if (target != wave) {
      const float h = static_cast<float>(target - wave) * kLevel;
      if (wave == 0) {
        StartStep(t, h);
      } else {
        Step(t, h);
      }
    }
    wave = target;
    segmentEnd = s.end;
  }

  // Plays every edge and tone change at or before tick limit.
  void Advance(std::span<const ToneRecord> tones, std::int64_t limit) {
    for (;;) {
      const bool edge = wave != 0 && nextEdge < segmentEnd;
      const std::int64_t next = edge ? nextEdge : segmentEnd;
      if (next > limit) break;
      if (edge) {
        Step(next, static_cast<float>(-2 * wave) * kLevel);
        wave = -wave;
        nextEdge += wave > 0 ? HighTicks(waveDivisor) : LowTicks(waveDivisor);
      } else {
        Enter(next, Find(tones, next));
      }
    }
  }

  void Render(std::span<const ToneRecord> tones, std::span<float> out) {
    // The list may have changed since the last call (tones added, the sounding one cut), so
    // the segment at the front is looked up again; with an unchanged list this changes nothing.
    if (restart) {
      front = static_cast<std::int64_t>(std::ceil(TickAt(static_cast<double>(nextSample))));
      Restart(front, Find(tones, front));
      restart = false;
    } else {
      Enter(front, Find(tones, front));
    }
    for (float& sample : out) {
      // An edge reaches no sample before its time, but a start from silence goes on the
      // nearest sample: play everything up to half a sample ahead.
      const double ahead = static_cast<double>(nextSample) + 0.5;
      const auto limit = static_cast<std::int64_t>(std::floor(TickAt(ahead)));
      Advance(tones, limit);
      front = std::max(front, limit + 1);
      const std::size_t i = static_cast<std::size_t>(nextSample) & kRingMask;
      level += jumps[i];
      jumps[i] = 0.0f;
      sample = level + accumulator[i];
      accumulator[i] = 0.0f;
      ++nextSample;
    }
  }

  double sampleRate;
  StepTable table;
  // The timeline: sample anchorSample is at period anchorPeriod.
  double periodsPerSample;
  double anchorPeriod = 0.0;
  std::int64_t anchorSample = 0;
  std::int64_t nextSample = 0;
  // The output: the ideal wave's level at the next sample, steps due at later samples, and the
  // band-limiting residue of every edge still ringing.
  float level = 0.0f;
  std::vector<float> accumulator;
  std::vector<float> jumps;
  // The wave at the front (the first PIT tick not yet played): its level (+1, -1, 0), divisor
  // and next edge, and where the current segment ends.
  bool restart = true;
  std::int64_t front = 0;
  int wave = 0;
  std::int64_t waveDivisor = 0;
  std::int64_t nextEdge = 0;
  std::int64_t segmentEnd = kNever;
};

ToneSynth::ToneSynth(double sampleRate) : impl_(new Impl(sampleRate)) {}

ToneSynth::~ToneSynth() {
  delete impl_;
}

double ToneSynth::SampleRate() const {
  return impl_->sampleRate;
}

void ToneSynth::SetPosition(double period) {
  Impl& s = *impl_;
  if (std::abs(period - Position()) > kJumpPeriods) s.restart = true;
  s.anchorPeriod = period;
  s.anchorSample = s.nextSample;
}

double ToneSynth::Position() const {
  const Impl& s = *impl_;
  return s.anchorPeriod + static_cast<double>(s.nextSample - s.anchorSample) * s.periodsPerSample;
}

void ToneSynth::SetPeriodsPerSample(double periodsPerSample) {
  // The timeline must move forwards; anything else is ignored rather than stalling the callback.
  if (!(periodsPerSample > 0.0) || !std::isfinite(periodsPerSample)) return;
  Impl& s = *impl_;
  s.anchorPeriod = Position();
  s.anchorSample = s.nextSample;
  s.periodsPerSample = periodsPerSample;
}

void ToneSynth::Render(std::span<const ToneRecord> tones, std::span<float> out) {
  impl_->Render(tones, out);
}

}  // namespace plonk

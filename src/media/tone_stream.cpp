#include "media/tone_stream.hpp"

#include <algorithm>

#include "platform/timing.hpp"
#include "sound/synth.hpp"

namespace plonk {
namespace {

// The synthesiser starts this far before the first sample, so that the steps of the edges
// just before it ring into it as they do in the whole sound (a step lasts 128 samples).
constexpr std::uint64_t kLeadSamples = 512;
constexpr std::size_t kBlockSamples = 4096;
// A tone is dropped once its end lies this many samples behind the sound.
constexpr double kKeepSamples = 1024;

}  // namespace

ToneStream::ToneStream(int rate, std::uint64_t first)
    : synth_(std::make_unique<ToneSynth>(rate)),
      periodsPerSample_(kPitHz / (static_cast<double>(kPeriodPitTicks) * rate)),
      first_(first) {
  synth_->SetPeriodsPerSample(periodsPerSample_);
}

ToneStream::~ToneStream() = default;

void ToneStream::Add(const ToneRecord& tone) {
  if (tone.length <= 0) return;
  if (!started_) {
    // Before the sound starts, only the tones that reach its lead-in are kept.
    const double from =
        static_cast<double>(first_ - std::min(first_, kLeadSamples)) * periodsPerSample_ - 2.0 -
        kKeepSamples * periodsPerSample_;
    std::erase_if(tones_,
                  [&](const ToneRecord& kept) { return static_cast<double>(kept.End()) < from; });
  }
  tones_.push_back(tone);
}

void ToneStream::Cut(std::int64_t at) {
  for (ToneRecord& tone : tones_)
    CutTone(tone, at);
  std::erase_if(tones_, [](const ToneRecord& tone) { return tone.length <= 0; });
}

void ToneStream::Render(std::size_t count, std::vector<float>& out) {
  if (!started_) {
    started_ = true;
    const std::uint64_t lead = std::min(first_, kLeadSamples);
    synth_->SetPosition(static_cast<double>(first_ - lead) * periodsPerSample_);
    std::vector<float> discard(static_cast<std::size_t>(lead));
    RenderRaw(discard.size(), discard.data());
  }
  const std::size_t at = out.size();
  out.resize(at + count);
  RenderRaw(count, out.data() + at);
  rendered_ += count;
}

void ToneStream::RenderRaw(std::size_t count, float* out) {
  const double keepFor = 2.0 + kKeepSamples * periodsPerSample_;
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kBlockSamples, count - done);
    const double position = synth_->Position();
    const auto gone = std::find_if(tones_.begin(), tones_.end(), [&](const ToneRecord& tone) {
      return static_cast<double>(tone.End()) + keepFor >= position;
    });
    tones_.erase(tones_.begin(), gone);
    synth_->Render(tones_, std::span<float>(out + done, n));
    done += n;
  }
}

}  // namespace plonk

#include "hosts/web/web_audio.hpp"

#include <algorithm>

#include "hosts/realtime/tone_schedule.hpp"
#include "platform/host.hpp"

namespace plonk {

void WebAudio::Open(double sampleRate, int blockFrames, int heldFrames) {
  // No sample is rendered closer than kLatencySeconds behind the game's clock (its tones may
  // not be queued yet), even at the end of a block that follows the most frames the output
  // holds.
  periodsPerFrame_ = kPeriodsPerSecond / sampleRate;
  latencySeconds_ = kLatencySeconds + (heldFrames + blockFrames) / sampleRate;
  latencyPeriods_ = latencySeconds_ * kPeriodsPerSecond;
  synth_ = std::make_unique<ToneSynth>(sampleRate);
  follower_ = std::make_unique<ClockFollower>(periodsPerFrame_, blockFrames * periodsPerFrame_,
                                              kLatencySeconds * kPeriodsPerSecond);
}

std::span<const float> WebAudio::Render(int frames, int heldFrames, std::int64_t askedNanos) {
  const std::span<float> out(block_.data(),
                             static_cast<std::size_t>(std::clamp<int>(frames, 0, kMaxFrames)));
  // While the player is away the sound is silent and its place stays where the clock stands.
  if (!synth_ || tones_.Muted() || clock_.Suspended()) {
    std::fill(out.begin(), out.end(), 0.0f);
    return out;
  }
  const double target =
      clock_.PeriodsAt(askedNanos) - latencyPeriods_ + heldFrames * periodsPerFrame_;
  const ClockFollower::Step step = follower_->Follow(target, synth_->Position());
  if (step.jump) synth_->SetPosition(step.position);
  synth_->SetPeriodsPerSample(step.periodsPerSample);
  std::array<ToneRecord, ToneSchedule::kCapacity> tones;
  const std::size_t count = tones_.Snapshot(synth_->Position(), tones);
  synth_->Render(std::span<const ToneRecord>(tones.data(), count), out);
  return out;
}

}  // namespace plonk

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/sound_length.hpp"  // kMaxWavSamples, SoundSamples
#include "platform/speaker.hpp"

namespace plonk {

// The 44-byte header of a mono 16-bit PCM WAV file at rate with this many samples.
std::array<std::uint8_t, 44> WavHeader(int rate, std::uint32_t samples);

// A synthesiser sample (full scale +-1) as 16-bit PCM, rounded and clamped.
std::int16_t ToPcm(float sample);

// Where playback was cut, and how many tones had been queued by then.
struct ToneCutMark {
  std::int64_t at = 0;
  std::size_t tonesBefore = 0;
};

// The tones (in the order queued) as they were heard, after every cut (CutTone) applied to
// the tones queued before it; the ones left with nothing to sound are dropped.
std::vector<ToneRecord> HeardTones(std::span<const ToneRecord> tones,
                                   std::span<const ToneCutMark> cuts);

// Renders the tones (in start order) from period 0 through lastPeriod with no latency and
// hands the whole WAV file to write, block by block. Throws std::length_error when the sound
// does not fit in a WAV file.
void RenderWav(std::span<const ToneRecord> tones, int rate, std::int64_t lastPeriod,
               const std::function<void(std::span<const std::uint8_t>)>& write);

}  // namespace plonk

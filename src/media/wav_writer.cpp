/*
 * Turns a list of tones into the bytes of a WAV file. HeardTones first shortens the queued tones
 * by the cuts made in playback, and its result can go to RenderWav, which sends out the header and
 * then the sound in blocks. The header carries the sizes, so the sample count is fixed before
 * anything is rendered. From there one synthesiser runs through the blocks in order, and ToPcm
 * turns its floats into integers.
 */
#include "media/wav_writer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/timing.hpp"
#include "sound/synth.hpp"

namespace plonk {
namespace {

constexpr std::size_t kBlockSamples = 4096;
constexpr double kKeepSamples = 1024;

void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// The low half goes first, and Put16 drops the bits above its 16: 0x12345678 becomes 78 56 34 12.
void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

}  // namespace

std::array<std::uint8_t, 44> WavHeader(int rate, std::uint32_t samples) {
  std::array<std::uint8_t, 44> h{
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0,   0,   0, 0, 0, 0,
      0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  // Wraps from 2^31 samples on, so the caller must bound the count first.
  const std::uint32_t dataBytes = samples * 2;
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 800 samples give 1636.
  Put32(&h[4], 36 + dataBytes);
  Put32(&h[16], 16);  // fmt chunk size
  Put16(&h[20], 1);   // PCM
  Put16(&h[22], 1);   // mono
  Put32(&h[24], static_cast<std::uint32_t>(rate));
  Put32(&h[28], static_cast<std::uint32_t>(rate) * 2);  // bytes per second
  Put16(&h[32], 2);                                     // bytes per sample frame
  Put16(&h[34], 16);                                    // bits per sample
  Put32(&h[40], dataBytes);
  return h;
}

std::int16_t ToPcm(float sample) {
  // A NaN would pass through the clamp, and its conversion to an integer is undefined.
  if (std::isnan(sample)) return 0;
  const double scaled = std::round(static_cast<double>(sample) * 32767.0);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

std::vector<ToneRecord> HeardTones(std::span<const ToneRecord> tones,
                                   std::span<const ToneCutMark> cuts) {
  std::vector<ToneRecord> heard(tones.begin(), tones.end());
  for (const ToneCutMark& cut : cuts) {
    for (std::size_t i = 0; i < cut.tonesBefore && i < heard.size(); ++i)
      CutTone(heard[i], cut.at);
  }
  // Dropped only after the last cut, since tonesBefore counts places in the full queue.
  std::erase_if(heard, [](const ToneRecord& tone) { return tone.length <= 0; });
  return heard;
}

void RenderWav(std::span<const ToneRecord> tones, int rate, std::int64_t lastPeriod,
               const std::function<void(std::span<const std::uint8_t>)>& write) {
  const std::uint64_t total = SoundSamples(lastPeriod, rate);
  // Thrown before the first write, so a refused sound leaves no partial output.
  if (total > kMaxWavSamples) throw std::length_error("the sound is too long for a WAV file");
  const auto header = WavHeader(rate, static_cast<std::uint32_t>(total));
  write(header);

  ToneSynth synth(rate);
  synth.SetPosition(0.0);
  // PIT ticks a second over ticks a period gives periods a second; over rate, periods a sample.
  const double periodsPerSample = kPitHz / (static_cast<double>(kPeriodPitTicks) * rate);
  synth.SetPeriodsPerSample(periodsPerSample);
  // A tone is left out once its last edge lies far behind the block, beyond any step's tail.
  const double keepFor = 2.0 + kKeepSamples * periodsPerSample;
  std::vector<float> samples(kBlockSamples);
  std::vector<std::uint8_t> bytes(kBlockSamples * 2);
  // Each block sees only the tones near it: those that ended long before it are skipped, and
  // those that start long after it are not handed over yet.
  std::size_t firstTone = 0;
  std::size_t lastTone = 0;
  for (std::uint64_t done = 0; done < total;) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSamples, total - done));
    const double blockStart = synth.Position();
    const double blockEnd = blockStart + static_cast<double>(count) * periodsPerSample;
    // Stops at the first tone still near, so a long one keeps shorter ones after it in the window.
    while (firstTone < tones.size() &&
           static_cast<double>(tones[firstTone].End()) + keepFor < blockStart) {
      ++firstTone;
    }
    while (lastTone < tones.size() &&
           static_cast<double>(tones[lastTone].start) < blockEnd + keepFor) {
      ++lastTone;
    }
    // Keeps the subtraction below from wrapping.
    lastTone = std::max(lastTone, firstTone);
    synth.Render(tones.subspan(firstTone, lastTone - firstTone),
                 std::span<float>(samples.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
      const auto pcm = static_cast<std::uint16_t>(ToPcm(samples[i]));
      bytes[2 * i] = static_cast<std::uint8_t>(pcm);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(pcm >> 8);
    }
    // The buffer is reused, so write must be done with the bytes when it returns. 10000 samples go
    // out as 4096, 4096 and 1808.
    write(std::span<const std::uint8_t>(bytes.data(), count * 2));
    done += count;
  }
}

}  // namespace plonk

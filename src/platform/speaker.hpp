#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plonk {

// One tone as queued: the period of the PlayTone call that queued it, the period at which it
// starts sounding, its length in periods and its frequency in hertz.
struct ToneRecord {
  std::int64_t queued = 0;
  std::int64_t start = 0;
  std::int32_t length = 0;
  std::int32_t frequency = 0;
  std::int64_t End() const { return start + length; }
};

// Tones from this frequency up, and 0 Hz, are silent but take their full length.
inline constexpr int kSilentFrom = 20000;
bool IsSilent(int frequency);

// Playback cut at period at (EndProgram, or a zero-length tone) silences the speaker at once:
// the tone sounding then ends at at, and no tone starting at or after at sounds. Every host
// and the runner's sound apply this one rule. Returns false when nothing of the tone is left.
inline bool CutTone(ToneRecord& tone, std::int64_t at) {
  if (tone.start >= at) {
    tone.length = 0;
    return false;
  }
  if (tone.End() > at) tone.length = static_cast<std::int32_t>(at - tone.start);
  return true;
}
// The PIT divisor of a tone and the frequency it really sounds at (1193182 / divisor).
int ToneDivisor(int frequency);
double SoundingFrequency(int frequency);

// The tone queue as a pure state machine over whole tone periods. A tone of N periods that
// starts at S has N periods left at S and 1 left at S + N - 1; the next tone starts at S + N.
// A tone queued at Q while playback is stopped starts at Q + 1. It keeps no clock: callers
// pass the current period, which never decreases.
class Speaker {
 public:
  static constexpr std::size_t kQueueCapacity = 38;

  // Tone length in periods for a duration in clock ticks: k = round(d * 22) (ties to even,
  // capped at 65535), N = floor(1.5 k) capped at 65535; 0 when nothing is to be queued.
  // Refuses (as "Illegal function call") a bad frequency or duration.
  static std::int32_t ToneLength(int frequency, double duration);

  // The first period at or after now at which a new tone may be queued: at most one tone
  // waiting, the sounding one (if any) with at most one period left, and room in the queue.
  std::int64_t QueueOpensAt(std::int64_t now) const;
  // Queues a tone at now (which must be at or after QueueOpensAt(now)); returns its record.
  ToneRecord Queue(std::int64_t now, int frequency, std::int32_t length);
  // Empties the queue and cuts the sounding tone at now.
  void Silence(std::int64_t now);

  // The tone sounding at period p, or nullptr.
  const ToneRecord* SoundingAt(std::int64_t p) const;
  // Tones queued but not yet sounding at p.
  std::size_t WaitingAt(std::int64_t p) const;
  // The period at which playback stops (the end of the last queued tone).
  std::int64_t PlaybackEnd() const;

 private:
  void DropEnded(std::int64_t now);

  // Tones not yet ended, oldest first (the sounding one, then the waiting ones).
  std::array<ToneRecord, kQueueCapacity + 1> tones_{};
  std::size_t count_ = 0;
  std::int64_t lastEnd_ = 0;
};

}  // namespace plonk

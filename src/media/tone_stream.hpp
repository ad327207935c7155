#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/speaker.hpp"

namespace plonk {

class ToneSynth;

// The synthesiser's sound from one sample on, rendered as the tones come in: sample j is
// sample first + j of what RenderWav renders at that rate, with no latency. It keeps only the
// tones that may still sound, so a stream of any length holds a handful.
class ToneStream {
 public:
  ToneStream(int rate, std::uint64_t first);
  ~ToneStream();
  ToneStream(const ToneStream&) = delete;
  ToneStream& operator=(const ToneStream&) = delete;

  // A tone queued: tones come in the order queued, which is their order of start.
  void Add(const ToneRecord& tone);
  // Playback cut at period at (CutTone): every tone added before is cut there.
  void Cut(std::int64_t at);
  // Appends the next count samples to out. Every tone that sounds in them must have come.
  void Render(std::size_t count, std::vector<float>& out);
  // The samples rendered so far.
  std::uint64_t Rendered() const { return rendered_; }

 private:
  void RenderRaw(std::size_t count, float* out);

  std::unique_ptr<ToneSynth> synth_;
  double periodsPerSample_;
  std::uint64_t first_;
  std::uint64_t rendered_ = 0;
  bool started_ = false;
  std::vector<ToneRecord> tones_;
};

}  // namespace plonk

// The page's clips (see web/clip.js): in a worker, the game replayed from a recording's text as
// fast as it runs, handing the page each frame of the last seconds, 60 a second of game time,
// and then their sound, as the runner's video of the same periods would hold them.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.hpp"
#include "hosts/virtual/script_input.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "media/wav_writer.hpp"
#include "platform/errors.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "platform/timing.hpp"
#include "recording/recording_format.hpp"
#include "script/frames.hpp"
#include "script/script.hpp"
#include "sound/synth.hpp"

extern "C" {
// Frame k of the clip: the 320x200 palette indices. The page encodes it; while its encoder is
// behind, the call waits (Asyncify), so no more than a few frames are ever held.
void plonk_clip_frame(int k, const std::uint8_t* pixels);
}

namespace plonk {
namespace {

// The runner's video sound rate; its frames are the video's, 60 a second of game time.
constexpr int kClipRate = 48000;

// The virtual host of a clip: the picture the game leaves as it starts to wait is the picture
// of every period until the wait ends, so the frames of those periods are taken from it once
// the wait is over (or the run stops in it), before the game draws again.
class ClipHost : public VirtualHost {
 public:
  ClipHost(Keyboard& keyboard, std::int32_t startHundredths, std::int64_t from, std::int64_t last)
      : VirtualHost(keyboard, startHundredths), from_(from), last_(last), next_(from) {}

  void Show(const Screen& screen) override { shown_ = &screen; }
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override {
    std::int64_t woke;
    try {
      woke = VirtualHost::Wait(now, end, wakeOnKeyDown);
    } catch (const RunStopped& stopped) {
      FramesThrough(stopped.period);
      throw;
    }
    FramesThrough(woke - 1);
    return woke;
  }
  void ToneCut(std::int64_t at) override {
    cuts_.push_back({at, Tones().size()});
    VirtualHost::ToneCut(at);
  }

  const std::vector<ToneCutMark>& Cuts() const { return cuts_; }
  int Frames() const { return taken_; }

 private:
  void FramesThrough(std::int64_t through) {
    if (shown_ == nullptr) return;
    through = std::min(through, last_);
    while (next_ <= through) {
      plonk_clip_frame(taken_, shown_->Image().data());
      ++taken_;
      next_ = from_ + FrameOffset(taken_, kVideoFrames);
    }
  }

  std::int64_t from_;
  std::int64_t last_;
  std::int64_t next_;
  int taken_ = 0;
  const Screen* shown_ = nullptr;
  std::vector<ToneCutMark> cuts_;
};

struct Clip {
  std::string error;
  std::int64_t from = 0;
  std::int64_t last = 0;
  std::vector<std::int16_t> sound;
};

Clip& TheClip() {
  static Clip clip;
  return clip;
}

// The sound of periods from through last at 48 kHz with no latency, as the runner's sound.wav at
// that rate would hold it from the sample of period from on.
std::vector<std::int16_t> RenderSound(std::span<const ToneRecord> tones, std::int64_t from,
                                      std::int64_t last) {
  const std::uint64_t first = from == 0 ? 0 : SoundSamples(from - 1, kClipRate);
  const std::uint64_t count = SoundSamples(last, kClipRate) - first;
  std::vector<float> samples(count);
  ToneSynth synth(kClipRate);
  const double periodsPerSample = kPitHz / (static_cast<double>(kPeriodPitTicks) * kClipRate);
  synth.SetPeriodsPerSample(periodsPerSample);
  synth.SetPosition(static_cast<double>(first) * periodsPerSample);
  synth.Render(tones, samples);
  std::vector<std::int16_t> pcm(count);
  std::transform(samples.begin(), samples.end(), pcm.begin(), ToPcm);
  return pcm;
}

void Render(std::string_view text, double seconds) {
  Clip& clip = TheClip();
  clip = Clip{};
  const Script script = ParseScript(WholeLines(text).text);
  const std::int64_t end = EndPeriod(script);
  const auto span = static_cast<std::int64_t>(seconds * kPeriodsPerSecond);
  clip.last = end;
  clip.from = std::max<std::int64_t>(0, end - span);

  Keyboard keyboard;
  ClipHost host(keyboard, script.startHundredths, clip.from, clip.last);
  Platform platform(host, keyboard);
  Game game(platform);
  for (const ScriptEvent& event : script.events) {
    if (event.period > end) break;
    if (const auto input = InputOf(event)) host.AddInput(*input);
  }
  host.AddCheckpoint(end);
  host.SetCheckpointCallback([&](std::int64_t period) {
    if (period >= end) throw RunStopped{period};
  });
  std::int64_t reached = end;
  try {
    StartProgram(game);
    reached = platform.Now();
  } catch (const ProgramEnded&) {
    // A game that ended: its frames are those of the periods before that one.
    reached = platform.Now() - 1;
  } catch (const RunStopped& stopped) {
    reached = stopped.period;
  } catch (const FatalError&) {
    reached = platform.Now();
  }
  clip.last = std::max(clip.from, std::min(reached, end));
  const std::vector<ToneRecord> heard = HeardTones(host.Tones(), host.Cuts());
  clip.sound = RenderSound(heard, clip.from, clip.last);
}

}  // namespace
}  // namespace plonk

extern "C" {

// Renders the clip of the last seconds of the recording text: each frame through
// plonk_clip_frame, then the sound, kept for plonk_clip_sound. 0 when done, 1 with the reason in
// plonk_clip_error.
EMSCRIPTEN_KEEPALIVE int plonk_clip_render(const char* text, int size, double seconds) {
  try {
    plonk::Render(std::string_view(text, static_cast<std::size_t>(size)), seconds);
    return 0;
  } catch (const plonk::ScriptError& e) {
    plonk::TheClip().error = "line " + std::to_string(e.Line()) + ": " + e.what();
  } catch (const std::exception& e) {
    plonk::TheClip().error = e.what();
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* plonk_clip_error() {
  return plonk::TheClip().error.c_str();
}
EMSCRIPTEN_KEEPALIVE const std::int16_t* plonk_clip_sound() {
  return plonk::TheClip().sound.data();
}
EMSCRIPTEN_KEEPALIVE int plonk_clip_sound_samples() {
  return static_cast<int>(plonk::TheClip().sound.size());
}
EMSCRIPTEN_KEEPALIVE double plonk_clip_from() {
  return static_cast<double>(plonk::TheClip().from);
}
EMSCRIPTEN_KEEPALIVE double plonk_clip_last() {
  return static_cast<double>(plonk::TheClip().last);
}
// The default palette as 256 RGB triples of 8 bits.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* plonk_clip_palette() {
  static std::array<std::uint8_t, 768> rgb{};
  const auto& palette = plonk::DefaultPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    rgb[3 * i] = plonk::ExpandLevel(palette[i].r);
    rgb[3 * i + 1] = plonk::ExpandLevel(palette[i].g);
    rgb[3 * i + 2] = plonk::ExpandLevel(palette[i].b);
  }
  return rgb.data();
}
}

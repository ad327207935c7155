#include "replay/runner.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/virtual/virtual_host.hpp"
#include "media/output_file.hpp"
#include "media/png_writer.hpp"
#include "media/wav_writer.hpp"
#include "platform/platform.hpp"
#include "replay/films.hpp"
#include "replay/json_writer.hpp"
#include "replay/tone_log.hpp"
#include "replay/videos.hpp"
#include "script/limits.hpp"

namespace plonk {
namespace {

// The virtual host of a replay: each tone goes to tones.txt as it is queued, so a run of any
// length holds no tone in memory; only a run that renders sound.wav keeps them (with the places
// where playback was cut), since the sound needs all of them at the end. The videos take the
// tones as they come and render their sound as the game goes.
class ReplayHost : public VirtualHost {
 public:
  ReplayHost(Keyboard& keyboard, std::int32_t startHundredths, ToneLog& toneLog, bool keepTones,
             Films& films, Videos& videos)
      : VirtualHost(keyboard, startHundredths),
        toneLog_(toneLog),
        keepTones_(keepTones),
        films_(films),
        videos_(videos) {}

  // The screen the game leaves as it starts to wait is the screen of every period until the
  // wait ends (or the run stops in it): the films and videos take their frames of those
  // periods from it once the wait is over, before the game draws again.
  void Show(const Screen& screen) override { shown_ = &screen; }
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override {
    if (films_.NextFrame() == kForever && videos_.NextFrame() == kForever) {
      return VirtualHost::Wait(now, end, wakeOnKeyDown);
    }
    std::int64_t woke;
    try {
      woke = VirtualHost::Wait(now, end, wakeOnKeyDown);
    } catch (const RunStopped& stopped) {
      ShowThrough(stopped.period);
      throw;
    }
    ShowThrough(woke - 1);
    return woke;
  }

  void ToneQueued(const ToneRecord& tone) override {
    toneLog_.Add(tone);
    if (keepTones_) VirtualHost::ToneQueued(tone);
    if (!videos_.Empty()) videos_.ToneQueued(tone);
  }
  void ToneCut(std::int64_t at) override {
    if (keepTones_) cuts_.push_back({at, Tones().size()});
    if (!videos_.Empty()) videos_.ToneCut(at);
    VirtualHost::ToneCut(at);
  }
  const std::vector<ToneCutMark>& Cuts() const { return cuts_; }

 private:
  void ShowThrough(std::int64_t through) {
    films_.Show(through, shown_->Image());
    videos_.Show(through, shown_->Image());
  }

  ToneLog& toneLog_;
  bool keepTones_;
  Films& films_;
  Videos& videos_;
  const Screen* shown_ = nullptr;  // the picture of the wait under way
  std::vector<ToneCutMark> cuts_;
};

void WriteSound(const std::filesystem::path& path, const ReplayHost& host, int rate,
                std::int64_t lastPeriod) {
  const std::vector<ToneRecord> tones = HeardTones(host.Tones(), host.Cuts());
  OutputFile file(path);
  try {
    RenderWav(tones, rate, lastPeriod,
              [&](std::span<const std::uint8_t> bytes) { file.Write(bytes); });
  } catch (const std::length_error& e) {
    throw OutputError("cannot write " + path.string() + ": " + e.what());
  }
  file.Close();
}

// The virtual host of a run that only finds where it ends: the tones are dropped as they come.
class QuietHost : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  void ToneQueued(const ToneRecord&) override {}
};

// Where the run ends, up to period end at the latest: the game played on the virtual clock as
// the script says, writing nothing.
RunEnding RunEnd(const Script& script, std::int64_t end, const GameEntry& entry) {
  Keyboard keyboard;
  QuietHost host(keyboard, script.startHundredths);
  Platform platform(host, keyboard);
  Game game(platform);
  for (const ScriptEvent& event : script.events) {
    if (event.period > end) break;
    if (const auto input = InputOf(event)) host.AddInput(*input);
  }
  host.AddCheckpoint(end);
  host.SetCheckpointCallback([end](std::int64_t period) {
    if (period >= end) throw RunStopped{period};
  });
  try {
    entry(game);
  } catch (const ProgramEnded&) {
  } catch (const RunStopped& stopped) {
    return {stopped.period, false};
  } catch (const FatalError&) {
  }
  return {platform.Now(), true};
}

}  // namespace

void CheckRunLimits(const Script& script, const GameEntry& entry) {
  if (auto passed = PassedLength(script)) throw *passed;
  const std::int64_t end = EndPeriod(script);
  const auto atEnd = PassedOutputs(script, {end, false});
  if (!atEnd) return;
  // The outputs only grow with the run, so the game need be played no further than the first
  // period at which a run stopped there would pass: a game still going then passes too.
  std::int64_t within = -1;
  std::int64_t past = end;
  while (past - within > 1) {
    const std::int64_t mid = within + (past - within) / 2;
    (PassedOutputs(script, {mid, false}) ? past : within) = mid;
  }
  const RunEnding ending = RunEnd(script, past, entry);
  if (!ending.byGame) throw *atEnd;
  if (auto passed = PassedOutputs(script, ending)) throw *passed;
}

ReplayResult RunReplay(const Script& script, const std::filesystem::path& outDir,
                       const GameEntry& entry) {
  using Type = ScriptEvent::Type;
  // Events after the end are never reached; the end itself is always a checkpoint, so the
  // run cannot wait for ever.
  const std::int64_t end = EndPeriod(script);
  Keyboard keyboard;
  ToneLog toneLog(outDir / "tones.txt");
  Films films(script, outDir, end);
  Videos videos(script, outDir, end);
  ReplayHost host(keyboard, script.startHundredths, toneLog, script.soundRate.has_value(), films,
                  videos);
  Platform platform(host, keyboard);
  Game game(platform);

  const std::vector<ScriptEvent>& events = script.events;
  std::int64_t lastCheckpoint = -1;
  for (const ScriptEvent& event : events) {
    if (event.period > end) break;
    if (const auto input = InputOf(event)) {
      host.AddInput(*input);
    } else if ((event.type == Type::Shot || event.type == Type::State) &&
               event.period != lastCheckpoint) {
      host.AddCheckpoint(event.period);
      lastCheckpoint = event.period;
    }
  }
  if (lastCheckpoint != end) host.AddCheckpoint(end);

  std::size_t cursor = 0;
  host.SetCheckpointCallback([&](std::int64_t period) {
    while (cursor < events.size() && events[cursor].period < period)
      ++cursor;
    for (; cursor < events.size() && events[cursor].period == period; ++cursor) {
      const ScriptEvent& event = events[cursor];
      if (event.type == Type::Shot) {
        WriteFile(outDir / (event.name + ".png"), EncodePng(platform.GetScreen().Image()));
      } else if (event.type == Type::State) {
        WriteFile(outDir / (event.name + ".json"), GameStateJson(game.state));
      }
    }
    if (period >= end) throw RunStopped{period};
  });

  ReplayResult result;
  try {
    entry(game);
    result = {ReplayResult::End::Ended, platform.Now(), {}};
  } catch (const ProgramEnded&) {
    result = {ReplayResult::End::Ended, platform.Now(), {}};
  } catch (const RunStopped& stopped) {
    result = {ReplayResult::End::Stopped, stopped.period, {}};
  } catch (const FatalError& error) {
    result = {ReplayResult::End::Error, platform.Now(), error.what()};
  }

  films.Finish();
  videos.Finish();
  toneLog.Close();
  if (script.soundRate) WriteSound(outDir / "sound.wav", host, *script.soundRate, result.period);
  return result;
}

std::string Summary(const ReplayResult& result) {
  const std::string at = " at " + std::to_string(result.period);
  switch (result.end) {
    case ReplayResult::End::Ended:
      return "ended" + at;
    case ReplayResult::End::Stopped:
      return "stopped" + at;
    case ReplayResult::End::Error:
      break;
  }
  return "error" + at + ": " + result.message;
}

int ExitStatus(const ReplayResult& result) {
  return result.end == ReplayResult::End::Error ? 3 : 0;
}

}  // namespace plonk

#include "script/limits.hpp"

#include <map>
#include <string>
#include <vector>

#include "platform/sound_length.hpp"
#include "script/frames.hpp"

namespace plonk {
namespace {

using Type = ScriptEvent::Type;

// How often an event that starts a film takes its frames; nothing for any other event. A video
// line, at its own rate, is counted here too.
std::optional<FrameSchedule> FramesOf(Type type) {
  if (type == Type::Film) return kFilmFrames;
  if (type == Type::Video) return kVideoFrames;
  return std::nullopt;
}

// The line that ends the run: its first stop, else its last event (0 for a script of none).
std::int64_t EndLine(const Script& script) {
  for (const ScriptEvent& event : script.events) {
    if (event.type == Type::Stop) return event.line;
  }
  return script.events.empty() ? 0 : script.events.back().line;
}

struct Filmed {
  std::int64_t line;
  std::int64_t start;
  std::int64_t last;  // its cut's period, or the last period filmed
  FrameSchedule schedule;
};

// The film frames through filmedThrough, the last period any film holds.
std::optional<ScriptError> PassedFrames(const Script& script, std::int64_t filmedThrough) {
  std::vector<Filmed> films;
  std::map<std::string, std::size_t, std::less<>> running;  // name -> its place in films
  for (const ScriptEvent& event : script.events) {
    if (event.period > filmedThrough) break;
    if (const auto schedule = FramesOf(event.type)) {
      running[event.name] = films.size();
      films.push_back({event.line, event.period, filmedThrough, *schedule});
    } else if (event.type == Type::Cut) {
      // The reader let this cut through, so a film of that name is running.
      if (const auto at = running.find(event.name); at != running.end()) {
        films[at->second].last = event.period;
        running.erase(at);
      }
    }
  }
  std::int64_t total = 0;
  for (const Filmed& film : films) {
    total += FramesThrough(film.last - film.start, film.schedule);
    if (total > kMostFrames) {
      return ScriptError(film.line, "the films and videos would hold " + std::to_string(total) +
                                        " frames with this one, more than the " +
                                        std::to_string(kMostFrames) + " a run may have");
    }
  }
  return std::nullopt;
}

}  // namespace

std::int64_t LastWavPeriod(int rate) {
  // The largest period whose samples fit, by halving: SoundSamples only grows with the period.
  std::int64_t fits = -1;
  std::int64_t over = std::int64_t{1} << 32;
  while (over - fits > 1) {
    const std::int64_t mid = fits + (over - fits) / 2;
    (SoundSamples(mid, rate) <= kMaxWavSamples ? fits : over) = mid;
  }
  return fits;
}

std::optional<ScriptError> PassedLength(const Script& script) {
  return PassedLength(EndPeriod(script), EndLine(script));
}

std::optional<ScriptError> PassedLength(std::int64_t end, std::int64_t endLine) {
  if (end <= kLastRunPeriod) return std::nullopt;
  return ScriptError(endLine, "the run would end at period " + std::to_string(end) +
                                  ", longer than the " + std::to_string(kLongestRunHours) +
                                  " hours of game a run may last (period " +
                                  std::to_string(kLastRunPeriod) + ")");
}

std::optional<ScriptError> PassedOutputs(const Script& script, RunEnding ending) {
  // The sound covers the run's last period; the films, in a run the game ended, the ones before.
  if (script.soundRate && SoundSamples(ending.period, *script.soundRate) > kMaxWavSamples) {
    // The line to change: the script's end, or the sound line when the game ends by itself.
    return ScriptError(ending.byGame ? script.soundLine : EndLine(script),
                       "the run would end at period " + std::to_string(ending.period) +
                           ", too long for sound.wav at " + std::to_string(*script.soundRate) +
                           " a second: a WAV file holds 4 GiB, up to period " +
                           std::to_string(LastWavPeriod(*script.soundRate)));
  }
  return PassedFrames(script, ending.byGame ? ending.period - 1 : ending.period);
}

}  // namespace plonk

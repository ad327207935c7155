#pragma once

#include <cstdint>
#include <optional>

#include "script/script.hpp"

namespace plonk {

// What a script may ask of a run, checked before it starts, so that no script of a few bytes
// can keep the runner, the window or the page busy for ever or fill a disk. Each check gives
// the first line past a limit as a ScriptError naming it, as the reader's own errors do.
//
// The longest run: 1000 hours of game (about six weeks of play), ending at the latest at this
// period.
inline constexpr std::int64_t kLongestRunHours = 1000;
inline constexpr std::int64_t kLastRunPeriod = kLongestRunHours * 3600 * kPitRate / kPeriodPitTicks;
// The film frames of a run in all, a frame being a moment of a film however many it merges:
// a million is five and a half hours of film at 50 a second.
inline constexpr std::int64_t kMostFrames = 1'000'000;

// Where a run ends: the period, and whether the game ended it (EndProgram or a fatal error,
// whose period the films do not hold) rather than the script.
struct RunEnding {
  std::int64_t period = 0;
  bool byGame = false;
};

// A run that the script would end after kLastRunPeriod (its first stop, else its last event),
// from the script or from where it ends and that line.
std::optional<ScriptError> PassedLength(const Script& script);
std::optional<ScriptError> PassedLength(std::int64_t end, std::int64_t endLine);

// The outputs of a run that ends as ending says: a sound.wav longer than a WAV file can be,
// film frames past kMostFrames. Only the run tells whether the game ends before the script
// does; at the script's own end (EndPeriod) this is the most the run could ask.
std::optional<ScriptError> PassedOutputs(const Script& script, RunEnding ending);

// The last period through which a sound at rate fits in a WAV file.
std::int64_t LastWavPeriod(int rate);

}  // namespace plonk

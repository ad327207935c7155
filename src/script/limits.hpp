#pragma once

#include <cstdint>
#include <optional>

#include "script/script.hpp"

namespace plonk {

// What a script may ask of a run, checked before it starts, so that no script of a few bytes
// can keep the runner, the window or the page busy for ever or fill a disk.
//
// The longest run: 1000 hours of game (about six weeks of play), ending at the latest at this
// period.
inline constexpr std::int64_t kLongestRunHours = 1000;
inline constexpr std::int64_t kLastRunPeriod = kLongestRunHours * 3600 * kPitRate / kPeriodPitTicks;
// The film frames of a run in all, a frame being a moment of a film however many it merges:
// a million is five and a half hours of film at 50 a second.
inline constexpr std::int64_t kMostFrames = 1'000'000;

// The first line of the script past a limit, and which (a ScriptError naming it, as the reader's
// own): a run that would end after kLastRunPeriod, a sound.wav longer than a WAV file can be,
// film frames past kMostFrames. The run's end is where the script ends it (its first stop, else
// its last event); a game that ends sooner by itself is held to the same bound.
std::optional<ScriptError> PassedLimit(const Script& script);

// Throws the ScriptError of PassedLimit, if any.
void CheckLimits(const Script& script);

// The last period through which a sound at rate fits in a WAV file.
std::int64_t LastWavPeriod(int rate);

}  // namespace plonk

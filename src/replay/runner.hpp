#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "game/game.hpp"
#include "hosts/virtual/script_input.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "script/script.hpp"

namespace plonk {

// How a replay ended and at which period.
struct ReplayResult {
  enum class End { Ended, Stopped, Error };
  End end = End::Stopped;
  std::int64_t period = 0;
  std::string message;  // the fatal error's message, for Error
};

using GameEntry = std::function<void(Game&)>;

// Runs entry (the whole program by default) on the virtual clock as the script says, and
// writes into outDir, which must exist: the shots and states at their periods, the films as
// their frames come, then tones.txt, and sound.wav when the script asks for sound. Throws
// OutputError when an output cannot be written.
ReplayResult RunReplay(const Script& script, const std::filesystem::path& outDir,
                       const GameEntry& entry = StartProgram);

// Throws ScriptError, naming the line, for a script whose run would pass the stated limits
// (script/limits.hpp). Where a run to the script's own end would pass the limits of the outputs,
// the game is first played through with no output at all, since it may end sooner by itself:
// so a whole game with a distant stop as a guard still gets its sound.
void CheckRunLimits(const Script& script, const GameEntry& entry = StartProgram);

// The last line of standard output: "ended at P", "stopped at P" or "error at P: MESSAGE".
std::string Summary(const ReplayResult& result);
// The exit status of the runner for a run that wrote its outputs: 0, or 3 after a fatal error.
int ExitStatus(const ReplayResult& result);

}  // namespace plonk

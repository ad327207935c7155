#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"
#include "platform/timing.hpp"

namespace plonk {

// One timed line of a replay script.
struct ScriptEvent {
  enum class Type { Key, Down, Up, Alt, Shot, State, Stop, Film, Cut };
  std::int64_t period = 0;
  Type type = Type::Key;
  Key key{};              // for Key, Down, Up
  int code = 0;           // for Alt: 1..255
  std::string name;       // for Shot, State, Film and Cut: letters, digits, '-' and '_'
  std::int64_t line = 0;  // where it stands in the script, counted from 1
};

// A parsed replay script: the time of day at period 0, the optional sound rate, and the timed
// events in file order (their periods never decrease).
struct Script {
  static constexpr std::int32_t kNoonHundredths = plonk::kNoonHundredths;
  std::int32_t startHundredths = kNoonHundredths;
  std::optional<int> soundRate;
  std::vector<ScriptEvent> events;
};

// What is wrong with a script, naming its line: "script line 7: unknown event \"jump\"".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::int64_t line, const std::string& what)
      : std::runtime_error("script line " + std::to_string(line) + ": " + what), line_(line) {}
  std::int64_t Line() const { return line_; }

 private:
  std::int64_t line_;
};

inline constexpr int kMinSoundRate = 8000;
inline constexpr int kMaxSoundRate = 192000;

// Parses a whole script. Any bytes at all are accepted as input; a bad line throws ScriptError,
// and so do a film started under a name that is already running and a cut of a film that is
// not running.
Script ParseScript(std::string_view text);
// The same reading, but each event is handed to onEvent as it is read and not kept in the
// Script's events: a reader that keeps them in a form of its own (watching packs its keys)
// never holds them all at once as ScriptEvents.
Script ParseScript(std::string_view text, const std::function<void(const ScriptEvent&)>& onEvent);

// The period at which a run of this script ends unless the program ends first: its first
// stop, else its last event, else 0.
std::int64_t EndPeriod(const Script& script);

}  // namespace plonk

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
  enum class Type { Key, Down, Up, Alt, Shot, State, Stop, Film, Video, Cut };
  std::int64_t period = 0;
  Type type = Type::Key;
  Key key{};              // for Key, Down, Up
  int code = 0;           // for Alt: 1..255
  std::string name;       // for Shot, State, Film, Video and Cut: letters, digits, '-' and '_'
  std::int64_t line = 0;  // where it stands in the script, counted from 1
};

// A parsed replay script: the time of day at period 0, the optional sound rate, and the timed
// events in file order (their periods never decrease).
struct Script {
  static constexpr std::int32_t kNoonHundredths = plonk::kNoonHundredths;
  std::int32_t startHundredths = kNoonHundredths;
  std::optional<int> soundRate;
  std::int64_t soundLine = 0;  // the sound line's place, counted from 1 (0: none)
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

// The largest period a script may name: some 54 years of game. Every clock that maps periods to
// time (the real clock's nanoseconds, a watch at a quarter of the speed, the film frames, the
// time of day) holds it in 64 bits with room to spare, so no hostile period can overflow them.
inline constexpr std::int64_t kLastScriptPeriod = 1'000'000'000'000;

inline constexpr int kMinSoundRate = 8000;
inline constexpr int kMaxSoundRate = 192000;

// The text without the UTF-8 byte-order mark an editor (Notepad) may put before its first line.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Parses a whole script, a byte-order mark before it skipped. Any bytes at all are accepted as
// input; a bad line throws ScriptError, and so do a film or video started under a name that is
// already running (films and videos share their names, since one cut ends either) and a cut of a
// name that is not running.
Script ParseScript(std::string_view text);
// The same reading, but each event is handed to onEvent as it is read and not kept in the
// Script's events: a reader that keeps them in a form of its own (watching packs its keys)
// never holds them all at once as ScriptEvents.
Script ParseScript(std::string_view text, const std::function<void(const ScriptEvent&)>& onEvent);

// The period at which a run of this script ends unless the program ends first: its first
// stop, else its last event, else 0.
std::int64_t EndPeriod(const Script& script);

}  // namespace plonk

#include <optional>
#include <stdexcept>

#include "hosts/watch/watch.hpp"
#include "recording/recording_format.hpp"
#include "script/limits.hpp"
#include "script/script.hpp"

namespace plonk {

WatchScript ReadWatchScript(std::string_view text) {
  text = WithoutByteOrderMark(text);  // a recording saved again by an editor is still one
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw std::invalid_argument("the file is empty: there is nothing to play");
  }
  const bool recording = text.starts_with(kRecordingHeader);
  // A recording cut short by a crash plays as far as its last whole line, as the runner's.
  text = WholeLines(text).text;
  WatchScript watched;
  // The run ends at the first stop (after the keys of its period) or at the last line.
  std::optional<std::int64_t> stop;
  std::int64_t lastEvent = 0;
  std::int64_t endLine = 0;  // the line of the stop, else of the last event
  const Script script = ParseScript(text, [&](const ScriptEvent& event) {
    lastEvent = event.period;
    if (!stop) endLine = event.line;
    if (stop && event.period > *stop) return;
    if (event.type == ScriptEvent::Type::Stop && !stop) stop = event.period;
    switch (event.type) {
      case ScriptEvent::Type::Key:
      case ScriptEvent::Type::Down:
      case ScriptEvent::Type::Up:
      case ScriptEvent::Type::Alt:
        watched.keys.Add(event);
        break;
      default:
        break;
    }
  });
  watched.keys.Shrink();
  watched.startHundredths = script.startHundredths;
  watched.last = stop.value_or(lastEvent);
  // The runner's longest run: a few bytes never keep the watch going for ever. (It makes no
  // sound file or film, so their limits are the runner's alone.)
  if (auto passed = PassedLength(watched.last, endLine)) throw *passed;
  if (recording) {
    const bool ended =
        text.starts_with("# ended at ") || text.find("\n# ended at ") != std::string_view::npos;
    watched.endsEarly = !stop && !ended;
  }
  return watched;
}

std::vector<WatchedAction> WatchedActionsUpTo(const WatchScript& watched, std::int64_t period) {
  using Type = ScriptEvent::Type;
  using Kind = WatchedAction::Kind;
  std::vector<WatchedAction> actions;
  PackedKeys::Reader keys(watched.keys);
  for (; const ScriptEvent* event = keys.Peek(); keys.Pop()) {
    if (event->period > period) break;
    const auto add = [&](Kind kind, Key key) { actions.push_back({event->period, kind, key}); };
    switch (event->type) {
      case Type::Key:
        add(Kind::Press, event->key);
        add(Kind::Release, event->key);
        break;
      case Type::Down:
        add(Kind::Press, event->key);
        break;
      case Type::Up:
        add(Kind::Release, event->key);
        break;
      case Type::Alt: {
        const Key alt{KeyKind::Alt, 0};
        add(Kind::Press, alt);
        const std::string digits = std::to_string(event->code);
        for (const char digit : digits) {
          const Key keypad{KeyKind::Keypad, static_cast<char>(digit - '0')};
          add(Kind::Press, keypad);
          add(Kind::Release, keypad);
        }
        add(Kind::Release, alt);
        break;
      }
      default:
        break;
    }
  }
  return actions;
}

}  // namespace plonk

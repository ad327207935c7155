#include <optional>
#include <stdexcept>

#include "hosts/watch/watch.hpp"
#include "recording/recording_format.hpp"
#include "script/script.hpp"

namespace plonk {

WatchScript ReadWatchScript(std::string_view text) {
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
  const Script script = ParseScript(text, [&](const ScriptEvent& event) {
    lastEvent = event.period;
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

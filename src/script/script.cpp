/*
 * Turns a script's text into settings and timed events, stopping at the first bad line with a
 * ScriptError. Parser cuts the text into lines, drops comments, splits the rest into fields and
 * sends it to ParseSetting or ParseEvent by its first field. State kept from line to line enforces
 * the rules that span lines: settings before events, periods that do not go back, and films and
 * videos started before they are cut. A finished event goes to the caller's function if there is
 * one, else into the Script.
 */
#include "script/script.hpp"
#include "script/key_names.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace plonk {
namespace {

constexpr std::size_t kMaxFields = 4;  // one more than the longest line needs
constexpr std::size_t kQuoteLimit = 40;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// A field as it appears in a message: quoted, at most kQuoteLimit bytes, and every byte that
// is not printable ASCII escaped so that the message stays one readable line.
std::string Quote(std::string_view field) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The limit counts bytes of the field, not of the result: an escaped byte such as 0x07 takes
  // four characters in the message.
  for (std::size_t i = 0; i < field.size() && i < kQuoteLimit; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (field.size() > kQuoteLimit) out += "...";
  out += '"';
  return out;
}

// The blank-separated fields of a line, up to kMaxFields (a line with more is an error
// whatever it says, and the extra one is enough to name it).
struct Fields {
  std::array<std::string_view, kMaxFields> items;
  std::size_t count = 0;
};

// The fields are views into line, so they last no longer than the text behind it. Runs of blanks
// count as one separator, hence no field is ever empty.
Fields Split(std::string_view line) {
  Fields fields;
  std::size_t i = 0;
  while (fields.count < kMaxFields) {
    while (i < line.size() && IsBlank(line[i]))
      ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i]))
      ++i;
    fields.items[fields.count++] = line.substr(start, i - start);
  }
  return fields;
}

// A whole decimal number of digits only; nullopt when it is not one or exceeds limit.
std::optional<std::int64_t> ParseWhole(std::string_view text, std::int64_t limit) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    const int digit = c - '0';
    // Tested before multiplying, so value cannot overflow. With limit 255 and value 25, a digit 5
    // passes (25 is not above 250 / 10) and gives 255, while a digit 6 is refused (25 is above 249
    // / 10, which is 24).
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// HH:MM:SS.cc exactly, hours 00..23, minutes and seconds 00..59.
std::optional<std::int32_t> ParseClock(std::string_view text) {
  // The length is checked first, so the fixed positions read here and in the loop exist.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
    return std::nullopt;
  }
  int parts[4];
  // The four pairs of digits start at 0, 3, 6 and 9, one separator between each two.
  for (int i = 0; i < 4; ++i) {
    const char hi = text[i * 3];
    const char lo = text[i * 3 + 1];
    if (!IsDigit(hi) || !IsDigit(lo)) return std::nullopt;
    parts[i] = (hi - '0') * 10 + (lo - '0');
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  // Hundredths of a second since midnight: 12:00:00.00 gives 4320000, and the largest,
  // 23:59:59.99, gives 8639999.
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 100 + parts[3];
}

// Used just to word the error for a line that lacks its period. A new event word belongs both here
// and in ParseEvent, or such a line gets the more general message.
bool IsEventWord(std::string_view word) {
  return word == "key" || word == "down" || word == "up" || word == "alt" || word == "shot" ||
         word == "state" || word == "stop" || word == "film" || word == "video" || word == "cut";
}

// Good for one text: the line count, the flags and the running names are not reset, and Parse
// moves the script out.
class Parser {
 public:
  explicit Parser(const std::function<void(const ScriptEvent&)>* onEvent = nullptr)
      : onEvent_(onEvent) {}

  Script Parse(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      // After a last line without a newline this passes the end of the text, which the loop's test
      // also takes as done. A newline at the very end starts no further line.
      pos = end + 1;
      ++line_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CRLF files
      // A "#" cuts the line wherever it stands, even inside a field. Without one, find gives npos
      // and substr keeps the whole line.
      ParseLine(line.substr(0, line.find('#')));
    }
    return std::move(script_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw ScriptError(line_, what); }

  void ExpectFields(const Fields& fields, std::size_t count, const char* missing) const {
    if (fields.count < count) Fail(missing);
    // The field at count exists, since callers ask for at most three and Split keeps up to four.
    if (fields.count > count) Fail("extra field " + Quote(fields.items[count]));
  }

  void ParseLine(std::string_view line) {
    const Fields fields = Split(line);
    if (fields.count == 0) return;
    const std::string_view first = fields.items[0];
    if (first == "clock" || first == "sound") {
      ParseSetting(fields);
    } else if (AllDigits(first)) {
      ParseEvent(fields);
    } else if (IsEventWord(first)) {
      Fail("missing period before " + Quote(first));
    } else if (first[0] == '+' || first[0] == '-' || IsDigit(first[0])) {
      Fail("bad period " + Quote(first) + " (a whole number, 0 or more)");
    } else {
      Fail("expected a period, clock or sound, found " + Quote(first));
    }
  }

  void ParseSetting(const Fields& fields) {
    const std::string_view word = fields.items[0];
    const bool isClock = word == "clock";
    // A reference, so that the test and the assignment below work on the flag of whichever word
    // this is.
    bool& seen = isClock ? seenClock_ : seenSound_;
    if (seen) Fail("second " + std::string(word) + " line");
    if (seenEvent_) Fail(std::string(word) + " after an event");
    seen = true;
    if (isClock) {
      ExpectFields(fields, 2, "missing time after clock (HH:MM:SS.cc)");
      const auto start = ParseClock(fields.items[1]);
      if (!start) Fail("bad clock " + Quote(fields.items[1]) + " (HH:MM:SS.cc, hours 00 to 23)");
      script_.startHundredths = *start;
    } else {
      ExpectFields(fields, 2, "missing rate after sound");
      const auto rate = ParseWhole(fields.items[1], kMaxSoundRate);
      if (!rate || *rate < kMinSoundRate) {
        Fail("bad sound rate " + Quote(fields.items[1]) + " (8000 to 192000)");
      }
      script_.soundRate = static_cast<int>(*rate);
      script_.soundLine = line_;
    }
  }

  void ParseEvent(const Fields& fields) {
    ScriptEvent event;
    event.line = line_;
    // ParseLine has already seen that this field is all digits, so nullopt can only mean that it
    // is over the limit.
    const auto period = ParseWhole(fields.items[0], kLastScriptPeriod);
    if (!period) {
      Fail("period " + Quote(fields.items[0]) + " is too large (at most " +
           std::to_string(kLastScriptPeriod) + ")");
    }
    // Equal periods pass, so several events may share one. The first event is measured against 0
    // and cannot fail here.
    if (*period < lastPeriod_) {
      Fail("period " + std::to_string(*period) + " is before the previous line's " +
           std::to_string(lastPeriod_));
    }
    event.period = *period;
    if (fields.count < 2) Fail("missing event after period " + std::to_string(*period));
    const std::string_view word = fields.items[1];
    if (word == "key" || word == "down" || word == "up") {
      event.type = word == "key"    ? ScriptEvent::Type::Key
                   : word == "down" ? ScriptEvent::Type::Down
                                    : ScriptEvent::Type::Up;
      ExpectFields(fields, 3, "missing key name");
      const auto key = ParseKeyName(fields.items[2]);
      if (!key) Fail("unknown key " + Quote(fields.items[2]));
      event.key = *key;
    } else if (word == "alt") {
      event.type = ScriptEvent::Type::Alt;
      ExpectFields(fields, 3, "missing code after alt");
      const auto code = ParseWhole(fields.items[2], 255);
      // ParseWhole checks the upper limit alone, so 0 has to be refused here.
      if (!code || *code < 1) Fail("bad alt code " + Quote(fields.items[2]) + " (1 to 255)");
      event.code = static_cast<int>(*code);
    } else if (word == "shot" || word == "state" || word == "film" || word == "video" ||
               word == "cut") {
      event.type = word == "shot"    ? ScriptEvent::Type::Shot
                   : word == "state" ? ScriptEvent::Type::State
                   : word == "film"  ? ScriptEvent::Type::Film
                   : word == "video" ? ScriptEvent::Type::Video
                                     : ScriptEvent::Type::Cut;
      // The joined string is a temporary, but it lives until ExpectFields returns, so the pointer
      // from c_str holds long enough.
      ExpectFields(fields, 3, ("missing " + std::string(word) + " name").c_str());
      const std::string_view name = fields.items[2];
      if (!std::all_of(name.begin(), name.end(), IsNameChar)) {
        Fail("bad " + std::string(word) + " name " + Quote(name) +
             " (letters, digits, '-' and '_')");
      }
      event.name = name;
      if (event.type == ScriptEvent::Type::Film) Start(event.name, "film");
      if (event.type == ScriptEvent::Type::Video) Start(event.name, "video");
      if (event.type == ScriptEvent::Type::Cut) Cut(event.name);
    } else if (word == "stop") {
      event.type = ScriptEvent::Type::Stop;
      // The count is known to be at least 2 by now, so just the extra-field check can fail and the
      // empty message is not shown.
      ExpectFields(fields, 2, "");
    } else {
      Fail("unknown event " + Quote(word));
    }
    lastPeriod_ = event.period;
    seenEvent_ = true;
    // The callback gets a reference to a local event, so it must copy what it wants to keep.
    if (onEvent_ != nullptr) {
      (*onEvent_)(event);
    } else {
      script_.events.push_back(std::move(event));
    }
  }

  // A film or a video (kind) starts under name.
  void Start(const std::string& name, const char* kind) {
    const auto [at, added] = running_.emplace(name, Running{line_, kind});
    if (!added) {
      const std::string as = at->second.kind == std::string_view(kind)
                                 ? std::string()
                                 : std::string(" as a ") + at->second.kind;
      Fail(std::string(kind) + " " + Quote(name) + " is already running" + as + " (since line " +
           std::to_string(at->second.line) + ")");
    }
  }
  // Erasing the entry frees the name, so a later film or video may use it again. One still running
  // when the text ends is no error.
  void Cut(const std::string& name) {
    if (running_.erase(name) == 0)
      Fail("cut of film or video " + Quote(name) + ", which is not running");
  }

  struct Running {
    std::int64_t line;  // where it started
    const char* kind;   // "film" or "video"
  };
  const std::function<void(const ScriptEvent&)>* onEvent_;
  Script script_;
  std::map<std::string, Running, std::less<>> running_;  // the films and videos not yet cut
  std::int64_t line_ = 0;
  std::int64_t lastPeriod_ = 0;
  bool seenClock_ = false;
  bool seenSound_ = false;
  bool seenEvent_ = false;
};

}  // namespace

Script ParseScript(std::string_view text) {
  return Parser().Parse(WithoutByteOrderMark(text));
}

// The parser keeps a pointer to onEvent, which is enough because the parser is gone before this
// call returns. The Script that comes back holds the settings and no events.
Script ParseScript(std::string_view text, const std::function<void(const ScriptEvent&)>& onEvent) {
  return Parser(&onEvent).Parse(WithoutByteOrderMark(text));
}

// Looks at the stored events, so a Script read with a callback gives 0. With a stop at 500 and a
// key at 900 the answer is 500.
std::int64_t EndPeriod(const Script& script) {
  for (const ScriptEvent& event : script.events) {
    if (event.type == ScriptEvent::Type::Stop) return event.period;
  }
  return script.events.empty() ? 0 : script.events.back().period;
}

}  // namespace plonk

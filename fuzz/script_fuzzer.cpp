// libFuzzer target for the replay script reader: any bytes either parse, as the runner reads
// them, into a script that keeps the reader's promises or are refused with a ScriptError naming
// a line of the input. Anything
// else (a crash, another exception, a leak, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "recording/recording_format.hpp"
#include "script/script.hpp"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "script_fuzzer: broken promise: %s\n", what);
    std::abort();
  }
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

void CheckScript(const plonk::Script& script, std::int64_t lines) {
  using Type = plonk::ScriptEvent::Type;
  Require(script.startHundredths >= 0 && script.startHundredths < 8640000, "clock in a day");
  if (script.soundRate) {
    Require(*script.soundRate >= plonk::kMinSoundRate && *script.soundRate <= plonk::kMaxSoundRate,
            "sound rate in range");
  }
  std::int64_t period = 0;
  std::int64_t line = 0;
  for (const plonk::ScriptEvent& event : script.events) {
    Require(event.period >= period, "periods never decrease");
    Require(event.line > line && event.line <= lines, "lines in order and in the input");
    period = event.period;
    line = event.line;
    if (event.type == Type::Alt) Require(event.code >= 1 && event.code <= 255, "alt code 1..255");
    if (event.type == Type::Shot || event.type == Type::State) {
      Require(!event.name.empty(), "a name");
      for (char c : event.name)
        Require(IsNameChar(c), "name characters");
    }
  }
  const std::int64_t end = plonk::EndPeriod(script);
  Require(script.events.empty() ? end == 0 : end >= 0 && end <= script.events.back().period,
          "the run ends at one of the script's periods");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // What the runner reads: a recording cut short loses its cut line and nothing else.
  const plonk::ReadableText readable = plonk::WholeLines(input);
  const std::string_view text = readable.text;
  Require(input.starts_with(text), "the part read is the input's start");
  if (readable.cutLine != 0) {
    Require(input.starts_with(plonk::kRecordingHeader), "only a recording is cut");
    Require(text.empty() || text.ends_with('\n'), "whole lines are read");
    Require(input.find('\n', text.size()) == std::string_view::npos, "only the last line goes");
  } else {
    Require(text.size() == size, "anything else is read whole");
  }
  std::int64_t lines = 1;
  for (char c : text)
    lines += c == '\n';
  try {
    CheckScript(plonk::ParseScript(text), lines);
  } catch (const plonk::ScriptError& error) {
    // "script line N: reason", N a line of the input (or one past a final line end).
    const std::string prefix = "script line " + std::to_string(error.Line()) + ": ";
    const std::string_view message = error.what();
    Require(error.Line() >= 1 && error.Line() <= lines, "the refused line is in the input");
    Require(message.substr(0, prefix.size()) == prefix, "the message names the line");
    Require(message.size() > prefix.size(), "the message says what is wrong");
  }
  return 0;
}

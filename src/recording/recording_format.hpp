#pragma once

#include <cstdint>
#include <string_view>

namespace plonk {

// The first words of every recording of a session (plonk --record, the page's download).
inline constexpr std::string_view kRecordingHeader = "# A session of plonk, ";

// The part of a script's text that is read. A recording (a text that starts with
// kRecordingHeader) whose last line was cut short, by a crash, a full disk or a power cut, is
// read up to its last whole line, a line being whole when its newline is there: cut anywhere,
// it replays as that cut would. Any other text is read whole, so its errors stay strict.
struct ReadableText {
  std::string_view text;
  std::int64_t cutLine = 0;  // the line left out, counted from 1 (0: none)
};
ReadableText WholeLines(std::string_view text);

}  // namespace plonk

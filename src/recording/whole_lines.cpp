/*
 * Trims a cut-off recording by slicing the caller's view, so the result is valid only while that
 * text lives.
 */
#include <algorithm>

#include "recording/recording_format.hpp"

namespace plonk {

ReadableText WholeLines(std::string_view text) {
  if (!text.starts_with(kRecordingHeader) || text.ends_with('\n')) return {text, 0};
  const std::size_t lastNewline = text.rfind('\n');
  const std::size_t kept = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
  const auto lines =
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept), '\n');
  // Two whole lines and a cut third give 2 + 1 = 3; with no newline, the text is empty and cutLine
  // 1.
  return {text.substr(0, kept), static_cast<std::int64_t>(lines) + 1};
}

}  // namespace plonk

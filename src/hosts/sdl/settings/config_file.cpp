/*
 * Reads, edits and safely replaces a settings text made of [section] headings and key = value
 * lines. Both the parser and the editor pass each line through SplitLines and SplitLine, so they
 * agree on what counts as a key, a value or a comment. The editor uses the offsets SplitLine
 * reports to swap a value in place, which leaves the player's comments, spacing and line endings
 * as they were. Text is handled apart from disk access: a caller reads the file, edits the string
 * and writes it back whole.
 */
#include "hosts/sdl/settings/config_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace plonk {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Where a comment starts: a line whose first mark is "#", or a "#" standing alone after a
// value (so that "#" in a name, "USB Audio #2", stays).
std::size_t CommentStart(std::string_view line) {
  // Runs to the first mark, so the loop below starts on a character that is not "#". That keeps
  // line[i - 1] in range: at i = 0 the first test has already failed.
  std::size_t first = 0;
  while (first < line.size() && IsBlank(line[first]))
    ++first;
  if (first < line.size() && line[first] == '#') return first;
  for (std::size_t i = first; i < line.size(); ++i) {
    if (line[i] == '#' && IsBlank(line[i - 1]) && (i + 1 == line.size() || IsBlank(line[i + 1])))
      return i;
  }
  return line.size();
}

// One line, split into its parts; offsets are into the line.
struct LineParts {
  enum class Kind { Nothing, Heading, Entry, Bad } kind = Kind::Nothing;
  std::string name;  // the heading's or the key's, lower case
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;
  std::string problem;
};

// Tells the kind of one line, without its ending. A Bad line carries a message, and an Entry
// carries offsets into the line as given, so the caller must use them on that same string.
LineParts SplitLine(std::string_view line) {
  LineParts parts;
  const std::string_view content = ConfigTrim(line.substr(0, CommentStart(line)));
  if (content.empty()) return parts;
  if (content.front() == '[') {
    // A lone "[" fails the first test and "[]" the size test. "[ ]" passes both and is caught by
    // the trim, so a heading's name is never empty.
    if (content.back() != ']' || content.size() < 3 ||
        ConfigTrim(content.substr(1, content.size() - 2)).empty()) {
      parts.kind = LineParts::Kind::Bad;
      parts.problem =
          "cannot read the heading \"" + std::string(content) + "\" (a section is written [name])";
      return parts;
    }
    parts.kind = LineParts::Kind::Heading;
    parts.name = ConfigLower(ConfigTrim(content.substr(1, content.size() - 2)));
    return parts;
  }
  const std::size_t equals = line.find('=');
  // An "=" inside a comment does not count: in "volume # = 5" the comment starts at 7 and the "="
  // is at 9, so the line is Bad.
  if (equals == std::string_view::npos || equals >= CommentStart(line)) {
    parts.kind = LineParts::Kind::Bad;
    parts.problem = "cannot read \"" + std::string(content) + "\" (expected key = value)";
    return parts;
  }
  const std::string_view key = ConfigTrim(line.substr(0, equals));
  if (key.empty()) {
    parts.kind = LineParts::Kind::Bad;
    parts.problem = "no key before \"=\"";
    return parts;
  }
  parts.kind = LineParts::Kind::Entry;
  parts.name = ConfigLower(key);
  // The value is trimmed by moving offsets, not with ConfigTrim, because SetConfigValues needs its
  // place in the line. For "volume = 5  # loud" this gives 9 and 10. A blank value ends with both
  // offsets equal.
  const std::size_t end = CommentStart(line);
  std::size_t begin = equals + 1;
  while (begin < end && IsBlank(line[begin]))
    ++begin;
  std::size_t valueEnd = end;
  while (valueEnd > begin && IsBlank(line[valueEnd - 1]))
    --valueEnd;
  parts.valueBegin = begin;
  parts.valueEnd = valueEnd;
  return parts;
}

// The text's lines, each with its own line ending ("\n", "\r\n" or none for the last).
struct RawLine {
  std::string_view body;
  std::string_view ending;
};

// The views point into the text, which must outlive them. Bodies and endings joined in order give
// the text back byte for byte. A newline at the very end makes no extra empty line, and an empty
// text has no lines.
std::vector<RawLine> SplitLines(std::string_view text) {
  std::vector<RawLine> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    std::string_view ending;
    if (newline != std::string_view::npos) {
      ending = text.substr(newline, 1);
      // The "\r" moves from the body to the ending; left in the body it would become part of the
      // value, as IsBlank does not count it.
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
        ending = text.substr(newline - 1, 2);
      }
      text.remove_prefix(newline + 1);
    } else {
      text = {};
    }
    lines.push_back({line, ending});
  }
  return lines;
}

}  // namespace

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 letters pass through untouched.
std::string ConfigLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view ConfigTrim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Gathers entries in file order and keeps duplicates, leaving the choice between them to the
// caller. Entries above the first heading get an empty section name, and values keep their case. A
// Bad line is noted with its number, counted from 1, and reading goes on; after a bad heading the
// previous section stays in force.
ConfigLines ParseConfig(std::string_view text) {
  ConfigLines out;
  std::string section;
  int number = 0;
  for (const RawLine& raw : SplitLines(text)) {
    ++number;
    const LineParts parts = SplitLine(raw.body);
    switch (parts.kind) {
      case LineParts::Kind::Nothing:
        break;
      case LineParts::Kind::Heading:
        section = parts.name;
        break;
      case LineParts::Kind::Bad:
        out.problems.push_back({number, parts.problem});
        break;
      case LineParts::Kind::Entry:
        out.entries.push_back(
            {number, section, parts.name,
             std::string(raw.body.substr(parts.valueBegin, parts.valueEnd - parts.valueBegin))});
        break;
    }
  }
  return out;
}

// Works in three passes: replace values in place, revive bare commented keys, then add what is
// still missing. Section and key names match without regard to case.
std::string SetConfigValues(std::string_view text, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  const std::vector<RawLine> lines = SplitLines(text);
  const std::string wanted = ConfigLower(section);
  // Added lines follow the file's style: a single "\r\n" anywhere selects it for them, while
  // existing lines keep their own endings.
  const std::string_view newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::vector<std::string> bodies;
  std::vector<std::string> sections;  // each line's
  std::vector<bool> found(values.size(), false);
  std::string current;
  std::ptrdiff_t insertAfter = -1;  // the line after which missing keys go
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string body(lines[i].body);
    const LineParts parts = SplitLine(lines[i].body);
    if (parts.kind == LineParts::Kind::Heading) {
      current = parts.name;
      // The heading is the fallback place, for a section with no entries. Each entry of the
      // section then moves the mark down, so new keys land after the last one and before any
      // trailing blank lines or comments.
      if (current == wanted && insertAfter < 0) insertAfter = static_cast<std::ptrdiff_t>(i);
    } else if (parts.kind == LineParts::Kind::Entry && current == wanted) {
      insertAfter = static_cast<std::ptrdiff_t>(i);
      for (std::size_t v = 0; v < values.size(); ++v) {
        // The search does not stop at the first match in the file: a key written twice in the
        // section gets the new value in both places.
        if (ConfigLower(values[v].first) != parts.name) continue;
        found[v] = true;
        std::string head = body.substr(0, parts.valueBegin);
        // "volume=5  # loud" set to 7 becomes "volume= 7  # loud": the space is added after a
        // tight "=", and the rest of the line is kept.
        if (!head.empty() && head.back() == '=') head += ' ';
        body = head + values[v].second + body.substr(parts.valueEnd);
      }
    }
    bodies.push_back(std::move(body));
    sections.push_back(current);
  }
  // A key left out as a bare "# key =" (as --print-config shows an unknown one) is put there.
  for (std::size_t v = 0; v < values.size(); ++v) {
    for (std::size_t i = 0; i < lines.size() && !found[v]; ++i) {
      std::string_view body = lines[i].body;
      while (!body.empty() && IsBlank(body.front()))
        body.remove_prefix(1);
      if (sections[i] != wanted || body.empty() || body.front() != '#') continue;
      body.remove_prefix(1);
      const LineParts parts = SplitLine(body);
      // The value must be empty and nothing may follow it, so "# volume =" is revived but "#
      // volume = 5" stays the comment it is.
      if (parts.kind == LineParts::Kind::Entry && parts.name == ConfigLower(values[v].first) &&
          parts.valueBegin == parts.valueEnd && parts.valueEnd == body.size()) {
        bodies[i] = values[v].first + " = " + values[v].second;
        found[v] = true;
      }
    }
  }

  std::string added;
  for (std::size_t v = 0; v < values.size(); ++v) {
    if (!found[v]) added += values[v].first + " = " + values[v].second + std::string(newline);
  }
  std::string out;
  // A section that exists only under another case still counts as found, so no second heading is
  // made for it.
  if (insertAfter < 0 && !added.empty()) {
    // No such section: it goes after everything else, a blank line before it.
    for (std::size_t i = 0; i < lines.size(); ++i)
      out += bodies[i] + std::string(lines[i].ending);
    if (!out.empty() && out.back() != '\n') out += newline;
    if (!out.empty()) out += newline;
    out += "[" + std::string(section) + "]" + std::string(newline) + added;
    return out;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += bodies[i];
    std::string_view ending = lines[i].ending;
    // A last line without an ending needs one first, or the new key would run on from it.
    if (static_cast<std::ptrdiff_t>(i) == insertAfter && !added.empty()) {
      out += ending.empty() ? newline : ending;
      out += added;
      continue;
    }
    out += ending;
  }
  return out;
}

// Gives an empty path when the environment names no usable folder, which callers must allow for.
std::filesystem::path DefaultConfigPath() {
  // The user's own folder for settings; a relative XDG_CONFIG_HOME is to be ignored.
#if defined(_WIN32)
  const char* appData = std::getenv("APPDATA");
  if (appData != nullptr && *appData != 0)
    return std::filesystem::path(appData) / "plonk" / "plonk.conf";
  return {};
#else
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / "plonk" / "plonk.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0)
    return std::filesystem::path(home) / ".config" / "plonk" / "plonk.conf";
  return {};
#endif
}

// text is set only on Read, and error only on Unreadable. A file that does not exist is a case of
// its own, so a first start need not be treated as a failure.
ConfigRead ReadConfigFile(const std::filesystem::path& path, std::string& text,
                          std::string& error) {
  std::error_code code;
  const auto status = std::filesystem::status(path, code);
  if (status.type() == std::filesystem::file_type::not_found) return ConfigRead::Missing;
  if (std::filesystem::is_directory(status)) {
    error = "it is a folder";
    return ConfigRead::Unreadable;
  }
  // Binary, so that "\r\n" reaches SetConfigValues unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return ConfigRead::Unreadable;
  }
  std::stringstream whole;
  // With an empty file this sets the fail bit on whole, not on in, so the result is Read with an
  // empty text.
  whole << in.rdbuf();
  if (in.bad()) {
    error = "it cannot be read";
    return ConfigRead::Unreadable;
  }
  text = whole.str();
  return ConfigRead::Read;
}

// Writes a new file beside the old one and renames it into place, so a failure before the rename
// leaves the old settings intact.
bool ReplaceConfigFile(const std::filesystem::path& path, std::string_view text,
                       std::string& error) {
  std::error_code code;
  std::filesystem::path target = path;
  // Renaming onto a symbolic link would replace the link itself, so the file it leads to is
  // replaced instead.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, code))) {
    target = std::filesystem::weakly_canonical(path, code);
    if (code) target = path;
  }
  // An error here is not looked at: if the folder is missing, opening the new file fails and
  // reports it.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), code);
  // A name of its own, so that two games closing at once do not write into one new file.
  std::filesystem::path temporary = target;
  temporary += ".new-" + std::to_string(std::random_device{}());
  const auto fail = [&](const std::string& why) {
    error = "cannot write " + path.string() + ": " + why;
    std::filesystem::remove(temporary, code);
    return false;
  };
  std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
  if (file == nullptr) return fail(std::strerror(errno));
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
#if !defined(_WIN32)
  // On the disk before the rename, so that the new name never points at an empty file.
  ok = ok && fsync(fileno(file)) == 0;
#endif
  // Kept before fclose, which may change errno.
  const int savedErrno = errno;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) return fail(std::strerror(savedErrno != 0 ? savedErrno : errno));
  // The old file's permissions carry over (a file the player keeps private stays private).
  const auto old = std::filesystem::status(target, code);
  if (!code && std::filesystem::exists(old))
    std::filesystem::permissions(temporary, old.permissions(), code);
  // Both names are in one folder, so this is a rename within one file system and not a copy.
  std::filesystem::rename(temporary, target, code);
  if (code) return fail(code.message());
  return true;
}

}  // namespace plonk

/*
 * Reads settings text into entries and writes changed values back with the other lines left as
 * they were. ReadConfigFile loads the bytes and decodes them to UTF-8, noting the encoding;
 * ParseConfig lists the entries and problems of that text. To save, SetConfigValues edits the text
 * and ReplaceConfigFile encodes it again and puts it in the old file's place. Reading and editing
 * share SplitLines and SplitLine, so both agree on what is a heading, a key or a comment.
 */
#include "settings/config_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "os/os.hpp"

namespace plonk {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Where a comment starts: a line whose first mark is "#", or a "#" standing alone after a
// value (so that "#" in a name, "USB Audio #2", stays).
std::size_t CommentStart(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && IsBlank(line[first]))
    ++first;
  if (first < line.size() && line[first] == '#') return first;
  for (std::size_t i = first; i < line.size(); ++i) {
    // The byte before i can be read: at i = 0 the line does not begin with "#", or the test above
    // would have returned, so the first condition already fails.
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

LineParts SplitLine(std::string_view line) {
  LineParts parts;
  // The trimmed content serves the empty and heading tests and the messages. The key and value are
  // searched in the line itself, because the offsets handed back count from its start.
  const std::string_view content = ConfigTrim(line.substr(0, CommentStart(line)));
  if (content.empty()) return parts;
  if (content.front() == '[') {
    // Refuses "[name" for its last character, "[]" for its length and "[ ]" because nothing is
    // left after trimming.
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
  // An "=" inside the comment does not count. The first one in the line divides it, so a value may
  // hold others.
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
  const std::size_t end = CommentStart(line);
  std::size_t begin = equals + 1;
  // Neither loop leaves the span between the "=" and the comment, so an empty value gives
  // valueBegin equal to valueEnd, a place where SetConfigValues can still insert.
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

// Bodies and endings joined in order give back the text byte for byte, which SetConfigValues
// relies on for the lines it does not touch. The parts are views into text. A newline at the end
// of the text adds no empty line after it.
std::vector<RawLine> SplitLines(std::string_view text) {
  std::vector<RawLine> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    std::string_view ending;
    if (newline != std::string_view::npos) {
      ending = text.substr(newline, 1);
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

// Changes ASCII letters alone, so the bytes of other UTF-8 characters stay intact and the result
// does not depend on the locale.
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

// Entries before the first heading get an empty section name. A key given twice yields two entries
// in file order, so choosing between them is up to the caller. Bad lines are collected with their
// numbers and do not stop the reading.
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

// Tries three places for each value: the lines that already set the key, then a bare commented-out
// key in the section, then a new line. Names are compared in lower case, but a new line uses the
// caller's spelling.
std::string SetConfigValues(std::string_view text, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  const std::vector<RawLine> lines = SplitLines(text);
  const std::string wanted = ConfigLower(section);
  // One "\r\n" anywhere makes the added lines end that way too.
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
      // Starts at the section's first heading and then moves on with each of its entries, so new
      // keys land after the last entry, or right under the heading of an empty section.
      if (current == wanted && insertAfter < 0) insertAfter = static_cast<std::ptrdiff_t>(i);
    } else if (parts.kind == LineParts::Kind::Entry && current == wanted) {
      insertAfter = static_cast<std::ptrdiff_t>(i);
      // If the section sets a key more than once, each of those lines gets the new value. The
      // offsets belong to the line as it was read, so values should name a key once.
      for (std::size_t v = 0; v < values.size(); ++v) {
        if (ConfigLower(values[v].first) != parts.name) continue;
        found[v] = true;
        // Just the value's span is swapped: "Width = 80  # wide" set to 100 becomes "Width = 100
        // # wide", with the key's spelling and the spacing kept.
        std::string head = body.substr(0, parts.valueBegin);
        // A value that touched its "=" gets a blank: "width=80" becomes "width= 100".
        if (!head.empty() && head.back() == '=') head += ' ';
        std::string tail = body.substr(parts.valueEnd);
        // "width = # note": the comment stays a comment, a blank before its "#".
        if (!tail.empty() && tail.front() == '#') tail.insert(0, 1, ' ');
        body = head + values[v].second + tail;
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
      // With its "#" gone the rest is read as an ordinary line. It must be a key with nothing
      // after the "=", so a commented-out "# width = 80" stays a comment.
      const LineParts parts = SplitLine(body);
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
  if (insertAfter < 0 && !added.empty()) {
    // No such section: it goes after everything else, a blank line before it.
    for (std::size_t i = 0; i < lines.size(); ++i)
      out += bodies[i] + std::string(lines[i].ending);
    // The first newline finishes a last line that had none, the second makes the blank line. An
    // empty text gets neither and begins with the heading.
    if (!out.empty() && out.back() != '\n') out += newline;
    if (!out.empty()) out += newline;
    out += "[" + std::string(section) + "]" + std::string(newline) + added;
    return out;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += bodies[i];
    std::string_view ending = lines[i].ending;
    if (static_cast<std::ptrdiff_t>(i) == insertAfter && !added.empty()) {
      // If the section ends on the file's last line and that has no newline, one is supplied, or
      // the first added key would run on from it.
      out += ending.empty() ? newline : ending;
      out += added;
      continue;
    }
    out += ending;
  }
  return out;
}

std::filesystem::path DefaultConfigPath() {
  const std::filesystem::path folder = SettingsFolder();
  // An empty path tells the caller that there is no settings folder to use.
  if (folder.empty()) return {};
  return folder / "plonk" / "plonk.conf";
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The upper bits go into the lead byte and six more into each byte after it: U+00E9 becomes 0xC3
// 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of UTF-8 text; a byte that starts none is taken as itself.
char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  // A sequence cut short by the end of the text yields its lead byte alone. Each way out moves at
  // forward by at least one, so a caller's loop comes to an end.
  if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return lead;
  }
  // The shift leaves the lead byte's payload: mask 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + static_cast<std::size_t>(i)) & 0xC0) != 0x80) {
      ++at;
      return lead;
    }
    c = (c << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3F);
  }
  at += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

ConfigText DecodeConfigText(std::string_view bytes) {
  ConfigText out;
  if (bytes.starts_with(kUtf8Mark)) {
    out.encoding = ConfigEncoding::Utf8Marked;
    out.text = bytes.substr(kUtf8Mark.size());
    return out;
  }
  const bool little = bytes.starts_with("\xFF\xFE");
  // Without a mark the bytes are taken as they are, with no check that they are valid UTF-8.
  if (!little && !bytes.starts_with("\xFE\xFF")) {
    out.text = bytes;
    return out;
  }
  out.encoding = little ? ConfigEncoding::Utf16Little : ConfigEncoding::Utf16Big;
  // Puts the two bytes at i together in the file's order, so i + 1 must be inside bytes.
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  std::size_t i = 2;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // Two surrogates make one character: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. The size test ensures that the second unit is complete before it is read.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no character, so the replacement character stands in.
      // Clearing whole records that encoding the text again would not give back the same bytes.
      c = 0xFFFD;
      out.whole = false;
    }
    AppendUtf8(out.text, c);
  }
  if (i < bytes.size()) out.whole = false;  // an odd byte at the end
  return out;
}

std::string EncodeConfigText(std::string_view text, ConfigEncoding encoding) {
  switch (encoding) {
    case ConfigEncoding::Utf8:
      return std::string(text);
    case ConfigEncoding::Utf8Marked:
      return std::string(kUtf8Mark) + std::string(text);
    case ConfigEncoding::Utf16Little:
    case ConfigEncoding::Utf16Big:
      break;
  }
  const bool little = encoding == ConfigEncoding::Utf16Little;
  std::string out;
  const auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  // The byte-order mark goes through put like any other unit, so it comes out as FF FE or FE FF to
  // match the rest.
  put(0xFEFF);
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextUtf8(text, at);
    if (c >= 0x10000) {
      // The reverse of the sum in DecodeConfigText: 0x1F600 less 0x10000 is 0xF600, whose upper
      // ten bits give 0xD83D and lower ten 0xDE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// Sets text on success alone and error when the result is Unreadable; a missing file touches
// neither.
ConfigRead ReadConfigFile(const std::filesystem::path& path, ConfigText& text, std::string& error) {
  std::error_code code;
  // This follows links, so a link whose target is gone also counts as missing.
  const auto status = std::filesystem::status(path, code);
  if (status.type() == std::filesystem::file_type::not_found) return ConfigRead::Missing;
  if (std::filesystem::is_directory(status)) {
    error = "it is a folder";
    return ConfigRead::Unreadable;
  }
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return ConfigRead::Unreadable;
  }
  std::string bytes;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
    bytes.append(block, got);
  // fread gives 0 both at the end and on an error, so the stream is asked which it was, before
  // fclose ends it.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "it cannot be read";
    return ConfigRead::Unreadable;
  }
  text = DecodeConfigText(bytes);
  return ConfigRead::Read;
}

// Follows path through its links to the real file. Renaming onto a link would replace the link
// itself and leave the file it names unchanged.
std::filesystem::path ConfigTarget(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  std::error_code code;
  // As the system does, a loop of links ends the walk.
  for (int hops = 0; hops < 40; ++hops) {
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, code))) break;
    const std::filesystem::path next = std::filesystem::read_symlink(target, code);
    if (code) break;
    // A relative link counts from the folder that holds it: /a/conf pointing to ../b/conf leads to
    // /b/conf once normalized.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.lexically_normal();
}

bool ConfigWritable(const std::filesystem::path& path) {
  const std::filesystem::path target = ConfigTarget(path);
  std::error_code code;
  if (std::filesystem::exists(target, code)) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // ReplaceConfigFile makes a new file in the folder and renames it, so the folder must be
    // writable. The file is asked as well, because a rename on POSIX systems does not heed its
    // write permission.
    return CanWriteFile(target) && CanWriteFile(folder);
  }
  // A missing file: the nearest folder there is decides.
  std::filesystem::path folder = target.parent_path();
  // Climbs until a folder exists. The root is its own parent, which the last condition catches,
  // and a relative path may run out to empty, meaning the current folder.
  while (!folder.empty() && !std::filesystem::exists(folder, code) &&
         folder != folder.parent_path())
    folder = folder.parent_path();
  return CanWriteFile(folder.empty() ? std::filesystem::path(".") : folder);
}

// Writes the whole text to a new file beside the target and then renames it over the old one, so a
// failure before the rename leaves the old settings in place.
bool ReplaceConfigFile(const std::filesystem::path& path, std::string_view text,
                       ConfigEncoding encoding, std::string& error) {
  std::error_code code;
  const std::filesystem::path target = ConfigTarget(path);
  // A failure here is not tested; it shows up when the new file cannot be created.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), code);
  // A name of its own, so that two games closing at once do not write into one new file.
  std::filesystem::path temporary = target;
  temporary += ".new-" + std::to_string(std::random_device{}());
  // The reason arrives as a finished string, so removing the temporary file cannot change the
  // errno it was made from.
  const auto fail = [&](const std::string& why) {
    error = "cannot write " + Utf8OfPath(path) + ": " + why;
    std::filesystem::remove(temporary, code);
    return false;
  };
  // The old file's permissions from the first byte on (a file the player keeps private stays
  // private); a new one gets rw-r--r--, the usual for settings.
  auto permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                     std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  const auto old = std::filesystem::status(target, code);
  if (!code && std::filesystem::exists(old)) permissions = old.permissions();
  const int fd = CreateNewFile(temporary, permissions);
  if (fd < 0) return fail(std::strerror(errno));
  const std::string bytes = EncodeConfigText(text, encoding);
  std::string_view rest = bytes;
  bool ok = true;
  // One call may write just part of the bytes, so the rest is offered again. A result of 0 counts
  // as failure, or the loop could go on for ever.
  while (ok && !rest.empty()) {
    const long wrote = WriteSome(fd, rest);
    ok = wrote > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // On the disk before the rename, so that the new name never points at an empty file.
  ok = ok && SyncFile(fd);
  // Saved before CloseFile, which may set errno itself and hide why the write or sync failed.
  const int savedErrno = errno;
  // Runs after a failed write too, so the descriptor is released on both paths.
  if (!CloseFile(fd)) ok = false;
  if (!ok) return fail(std::strerror(savedErrno != 0 ? savedErrno : errno));
  // Both names are in the same folder, so this does not have to move data between file systems.
  std::filesystem::rename(temporary, target, code);
  if (code) return fail(code.message());
  return true;
}

}  // namespace plonk

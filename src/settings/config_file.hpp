#pragma once

// The settings file as text: "key = value" lines under "[section]" headings, "#" starting a
// comment (a whole line, or a "#" standing alone between blanks after a value). What the keys mean
// is config_settings.hpp's business; this reads the lines, rewrites some values in place, and finds
// and replaces the file.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plonk {

struct ConfigEntry {
  int line = 0;         // 1-based
  std::string section;  // lower case, as the keys are; empty before the first heading
  std::string key;
  std::string value;  // without the blanks around it and without a comment
};

struct ConfigProblem {
  int line = 0;
  std::string what;
};

struct ConfigLines {
  std::vector<ConfigEntry> entries;
  std::vector<ConfigProblem> problems;  // lines that are neither blank, comment, heading nor entry
};

ConfigLines ParseConfig(std::string_view text);

// The file's spelling rules, for what the values hold too: keys and names compare in lower case
// (ASCII only), and blanks are spaces and tabs.
std::string ConfigLower(std::string_view text);
std::string_view ConfigTrim(std::string_view text);

// The text with these keys of the section set to these values. A key already there keeps its
// place, its spelling and its comment; a missing one is added after the section's last entry
// (the section after everything else when there is none). Every other byte stays as it was.
std::string SetConfigValues(std::string_view text, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values);

// Where the settings live: $XDG_CONFIG_HOME/plonk/plonk.conf, ~/.config/plonk/plonk.conf when
// that is not set (the user's application-data folder on Windows). Empty when neither the
// variable nor a home folder is known.
std::filesystem::path DefaultConfigPath();

// How the file's bytes hold its text: UTF-8, with or without a byte-order mark (Notepad writes
// one), or UTF-16 with its mark in either byte order (Windows PowerShell's ">"). The text read is
// UTF-8 without the mark; what is written back goes in the file's own encoding.
enum class ConfigEncoding { Utf8, Utf8Marked, Utf16Little, Utf16Big };
struct ConfigText {
  std::string text;
  ConfigEncoding encoding = ConfigEncoding::Utf8;
  bool whole = true;  // false: some UTF-16 could not be read (odd byte, lone surrogate)
};
ConfigText DecodeConfigText(std::string_view bytes);
std::string EncodeConfigText(std::string_view text, ConfigEncoding encoding);

enum class ConfigRead { Read, Missing, Unreadable };
// Reads the whole file; for Unreadable, error says why (a folder, no permission).
ConfigRead ReadConfigFile(const std::filesystem::path& path, ConfigText& text, std::string& error);

// The file a path names: a symbolic link followed to its end, even when that is missing.
std::filesystem::path ConfigTarget(const std::filesystem::path& path);

// Whether the file may be replaced: it, or else its folder, is there to write (a mode or folder
// the player made read-only is kept so, whoever runs the game).
bool ConfigWritable(const std::filesystem::path& path);

// Replaces the file (creating it and its folder when missing) by writing a new file beside it, in
// the old one's mode from its first byte, and renaming it over the old one, so that a crash leaves
// the old file or the new, never half of one. A symbolic link stays a link: the file it ends at
// is the one replaced (or created).
bool ReplaceConfigFile(const std::filesystem::path& path, std::string_view text,
                       ConfigEncoding encoding, std::string& error);

}  // namespace plonk

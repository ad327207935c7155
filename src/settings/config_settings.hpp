#pragma once

// The player's settings: what the settings file means, the warnings for what it gets wrong, the
// text plonk --print-config shows, and the window's place written back at the end.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/controls.hpp"

namespace plonk {

// The window's size and place as the game last left it.
struct WindowPlace {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// How long a clip (F8) is by default, and at most.
inline constexpr int kClipSeconds = 30;
inline constexpr int kMaxClipSeconds = 600;

struct Settings {
  // [window]
  int scale = 0;  // 0: the largest that fits the desktop
  bool fullscreen = false;
  bool pauseAway = true;
  int width = 0;  // the window's last size (0: none known)
  int height = 0;
  std::optional<int> x;  // and its place on the desktop
  std::optional<int> y;
  // [sound]
  int volume = 100;
  std::string device;  // empty: the default output
  // [keys], [pad]: none, the host's defaults
  ControlBindings bindings;
  // [clips]
  int clipSeconds = kClipSeconds;
};

// The largest scale of the window: 320x240 times it.
inline constexpr int kMaxScale = 8;

inline constexpr int kMaxVolume = 100;
// How far F9 and F10 move the volume.
inline constexpr int kVolumeStep = 10;
// The synthesiser's output level for a volume: 100 is today's full level (exactly 1), and the
// steps below it sound even to the ear (the square of the fraction).
float VolumeGain(int volume);
// The volume one step of F9 (step < 0) or F10 away, on the steps' grid (a level the settings
// gave between two steps goes to the next one), within 0 and 100.
int SteppedVolume(int volume, int step);

// The settings a file's text gives, starting from the defaults. Each line the game cannot use
// adds one warning, "FILE:LINE: what is wrong; the default instead", and changes nothing.
// Keys and buttons are read, and named in warnings, by the host's names.
Settings ReadSettings(std::string_view text, std::string_view fileName, const ControlNames& names,
                      std::vector<std::string>& warnings);

// The settings file the game reads (--config FILE, else the usual place), read: the defaults
// when it is missing, and one warning when it cannot be read at all.
Settings LoadSettings(const std::filesystem::path& path, const ControlNames& names,
                      std::vector<std::string>& warnings);

// Every setting with its comment, as plonk --print-config shows it: a file to start from.
std::string SettingsText(const Settings& settings, const ControlNames& names);

// What the game keeps in the settings file as it closes: the window's size and place (none when
// it is fullscreen, maximised or minimised), and the volume when F9 or F10 moved it.
struct SettingsWriteBack {
  std::optional<WindowPlace> place;
  std::optional<int> volume;
};

// Writes these back into the file, creating it when missing, changing only those keys (every
// other line, comment, order and the file's encoding stay). Nothing is written when the file
// cannot be read (it might be the player's) or already says the same. False with error, one
// line saying what was not kept, when the file or its folder is read-only, when it holds bytes
// that are not UTF-16 text in a UTF-16 file, or when the write failed.
bool WriteBackSettings(const std::filesystem::path& path, const SettingsWriteBack& back,
                       std::string& error);

}  // namespace plonk

/*
 * Turns the settings file's text into Settings and back, and puts single values into an existing
 * file. ReadSettings hands each parsed entry to a Reader, which stores a good value at once and
 * queues a warning for a bad one. Key and button lines are only collected at first and resolved
 * after the last entry, because which line keeps a key depends on the others. SettingsText prints
 * the same sections in the spelling the reader takes. WriteBackSettings does not go through
 * Settings at all: it edits the file's text and compares the result with what was there.
 */
#include "settings/config_settings.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "os/os.hpp"
#include "settings/config_file.hpp"

namespace plonk {

namespace {

// The window's size and place as the file may hold them.
constexpr int kMinWidth = 320;
// 320x240 is the window at scale 1. The reader checks against these limits and the write-back
// clamps to them, so a size the game saves passes the check at the next start.
constexpr int kMinHeight = 240;
constexpr int kMaxSide = 16384;
constexpr int kMaxCoordinate = 100000;

// The whole text has to be the number: from_chars skips no blanks, takes no "+" and reports
// overflow, and the end check refuses "12px". Empty text gives nothing as well. Both bounds are
// allowed values.
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

std::optional<bool> YesNo(std::string_view text) {
  const std::string word = ConfigLower(text);
  if (word == "yes" || word == "true" || word == "on" || word == "1") return true;
  if (word == "no" || word == "false" || word == "off" || word == "0") return false;
  return std::nullopt;
}

std::string YesNoText(bool value) {
  return value ? "yes" : "no";
}

// A key's name in the settings: the host's, except the comma, which separates names in a list.
std::string KeyLabel(const ControlNames& names, int key) {
  const std::string name = names.KeyName(key);
  return name == "," ? "Comma" : name;
}

// The reverse of KeyLabel. A literal "," never gets this far as a name, since SplitList cuts
// there, so the word in any case stands in for it.
std::optional<int> KeyFromLabel(const ControlNames& names, std::string_view name) {
  return names.KeyNamed(ConfigLower(name) == "comma" ? "," : name);
}

// Each control's list: the settings', else the host's default.
std::vector<int> KeysOf(const Settings& s, const ControlNames& names, std::size_t i) {
  // A list that is set but empty is returned empty, meaning bound to nothing; only an unset one
  // falls back to the host's.
  return s.bindings.keys[i].value_or(names.DefaultKeys(static_cast<Control>(i)));
}
std::vector<int> ButtonsOf(const Settings& s, const ControlNames& names, std::size_t i) {
  return s.bindings.buttons[i].value_or(names.DefaultButtons(static_cast<Control>(i)));
}

// The name callable must return a std::string, because the separator before it is a plain
// character pointer and the two are added.
template <typename T, typename Name>
std::string ListText(const std::vector<T>& list, Name name) {
  std::string text;
  for (const T& item : list)
    text += (text.empty() ? "" : ", ") + name(item);
  return text;
}

// An empty value leaves no blank after the "=". Read back, it is a line with no items, which
// unbinds the control.
std::string Assignment(std::string_view key, const std::string& value) {
  return std::string(key) + (value.empty() ? " =\n" : " = " + value + "\n");
}

// "a, b" gives "a" and "b", and "a,,b" has an empty item in the middle, which then goes to the
// name lookup like any other. A comma at the very end adds nothing: "a," gives just "a". The items
// are views into the value, so its string must outlive them.
std::vector<std::string_view> SplitList(std::string_view value) {
  std::vector<std::string_view> items;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    items.push_back(ConfigTrim(value.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return items;
}

// One binding line, kept until every line is read: the first line to name a key keeps it.
struct BindingLine {
  int line;
  Control control;
  std::vector<int> items;  // the host's key or button codes
};

// Checks entries and gathers warnings for one file. It holds the file name as a view and the
// host's names by reference, so both must live as long as the reader does.
class Reader {
 public:
  Reader(std::string_view fileName, const ControlNames& names)
      : fileName_(fileName), names_(names) {}

  void Warn(int line, const std::string& what) {
    warnings_.emplace_back(
        line, "plonk: " + std::string(fileName_) + ":" + std::to_string(line) + ": " + what);
  }
  // The warnings in the order of the file's lines.
  void TakeWarnings(std::vector<std::string>& out) {
    // Resolve warns about lines after later ones have been checked, so the queue is not in file
    // order. The stable sort keeps several warnings about one line in the order they were made.
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, text] : warnings_)
      out.push_back(std::move(text));
    warnings_.clear();
  }
  // Only queues the message; leaving the field alone is up to the caller. The default is passed as
  // text, so it has to be kept in step with the initialisers in Settings.
  void BadValue(const ConfigEntry& entry, const std::string& expected, const std::string& def) {
    Warn(entry.line, "bad value \"" + entry.value + "\" for " + entry.key + " (" + expected +
                         "); using the default, " + def);
  }

  // The three helpers write a field only when the value passes its check. Values are stored at
  // once, so when two entries name the same key, the last one that passes counts, unlike a key
  // claimed by two bindings.
  void Window(const ConfigEntry& entry, Settings& s) {
    const auto number = [&](int low, int high, int& into, const std::string& def) {
      if (const auto value = WholeNumber(entry.value, low, high)) {
        into = *value;
      } else {
        BadValue(entry,
                 "a whole number from " + std::to_string(low) + " to " + std::to_string(high), def);
      }
    };
    const auto flag = [&](bool& into, bool def) {
      if (const auto value = YesNo(entry.value)) {
        into = *value;
      } else {
        BadValue(entry, "yes or no", YesNoText(def));
      }
    };
    const auto coordinate = [&](std::optional<int>& into) {
      if (const auto value = WholeNumber(entry.value, -kMaxCoordinate, kMaxCoordinate)) {
        into = *value;
      } else {
        BadValue(entry,
                 "a whole number from " + std::to_string(-kMaxCoordinate) + " to " +
                     std::to_string(kMaxCoordinate),
                 "centred");
      }
    };
    if (entry.key == "scale") {
      number(0, kMaxScale, s.scale, "0");
    } else if (entry.key == "fullscreen") {
      flag(s.fullscreen, false);
    } else if (entry.key == "pause_away") {
      flag(s.pauseAway, true);
    } else if (entry.key == "width") {
      // Zero is below the minimum, so the file cannot say it; a width of 0 in Settings therefore
      // still means that none is known.
      number(kMinWidth, kMaxSide, s.width, "the size the game picks");
    } else if (entry.key == "height") {
      number(kMinHeight, kMaxSide, s.height, "the size the game picks");
    } else if (entry.key == "x") {
      coordinate(s.x);
    } else if (entry.key == "y") {
      coordinate(s.y);
    } else {
      Unknown(entry);
    }
  }

  void Sound(const ConfigEntry& entry, Settings& s) {
    if (entry.key == "volume") {
      if (const auto value = WholeNumber(entry.value, 0, kMaxVolume)) {
        s.volume = *value;
      } else {
        // The range and default are spelled out here, so they change together with kMaxVolume and
        // the initialiser in Settings.
        BadValue(entry, "a whole number from 0 to 100", "100");
      }
    } else if (entry.key == "device") {
      // Taken as written, empty included, with no check here that such a device exists.
      s.device = entry.value;
    } else {
      Unknown(entry);
    }
  }

  void Clips(const ConfigEntry& entry, Settings& s) {
    if (entry.key == "seconds") {
      if (const auto value = WholeNumber(entry.value, 1, kMaxClipSeconds)) {
        s.clipSeconds = *value;
      } else {
        BadValue(entry, "a whole number from 1 to 600", "30");
      }
    } else {
      Unknown(entry);
    }
  }

  // Collects one line as codes without deciding who gets them; that is Resolve's work. A line
  // counts whole or not at all: in "Left = a, nosuchkey" the second name makes the function return
  // before the line is stored, so "a" is not claimed either.
  void Binding(const ConfigEntry& entry, bool pad, const Settings& s,
               std::vector<BindingLine>& lines) {
    const std::optional<Control> control = ControlNamed(entry.key);
    if (!control) {
      Unknown(entry);
      return;
    }
    BindingLine line{entry.line, *control, {}};
    const std::size_t index = static_cast<std::size_t>(*control);
    for (const std::string_view name : SplitList(entry.value)) {
      const std::optional<int> item = pad ? names_.ButtonNamed(name) : KeyFromLabel(names_, name);
      if (!item) {
        // While the entries are being read the bindings in s are still unset, so these lists are
        // the host's defaults.
        const std::string def =
            pad ? ListText(ButtonsOf(s, names_, index), [&](int b) { return Label(true, b); })
                : ListText(KeysOf(s, names_, index), [&](int k) { return Label(false, k); });
        Warn(entry.line, std::string(pad ? "unknown button" : "unknown key") + " \"" +
                             std::string(name) + "\" for " + std::string(ControlName(*control)) +
                             "; using the default, " + (def.empty() ? "none" : def));
        return;
      }
      // A key repeated within a line is dropped quietly. Left in, Resolve would find it owned by
      // this very line and warn that the control clashes with itself.
      if (std::find(line.items.begin(), line.items.end(), *item) == line.items.end())
        line.items.push_back(*item);
    }
    lines.push_back(std::move(line));
  }

  void Unknown(const ConfigEntry& entry) {
    if (entry.section.empty()) {
      Warn(entry.line, "\"" + entry.key + "\" comes before any [section]; it is left out");
    } else {
      Warn(entry.line,
           "unknown setting \"" + entry.key + "\" in [" + entry.section + "]; it is left out");
    }
  }

  // The lines win over the defaults; of two lines, the first to name a key keeps it.
  void Resolve(const std::vector<BindingLine>& lines, bool pad,
               std::array<std::vector<int>, kControls>& lists) {
    using T = int;
    // A control given twice: its last line counts.
    std::map<Control, const BindingLine*> last;
    // Later lines overwrite earlier ones, so each control ends up with its last line. The map
    // points into lines, which must not change until the function returns.
    for (const BindingLine& line : lines)
      last[line.control] = &line;
    std::map<int, std::pair<Control, int>> owner;  // item -> control and line
    std::array<std::vector<T>, kControls> result;
    std::array<bool, kControls> given{};
    for (const BindingLine& line : lines) {
      // A superseded line is skipped before it can claim anything, so a key that only it named
      // stays free for others.
      if (last[line.control] != &line) continue;
      const std::size_t index = static_cast<std::size_t>(line.control);
      // Set even when the line has no items, so that "Left =" leaves the control unbound instead
      // of bringing its defaults back.
      given[index] = true;
      for (const int item : line.items) {
        const auto taken = owner.find(item);
        if (taken != owner.end()) {
          const std::string name = Label(pad, item);
          Warn(line.line, name + " is already bound to " +
                              std::string(ControlName(taken->second.first)) + " on line " +
                              std::to_string(taken->second.second) + ", which keeps it; " +
                              std::string(ControlName(line.control)) + " goes without it");
          continue;
        }
        owner[item] = {line.control, line.line};
        result[index].push_back(static_cast<T>(item));
      }
    }
    // The controls no line names keep the defaults a line did not take; one that loses them
    // all is said, at the line that took the first.
    for (std::size_t i = 0; i < kControls; ++i) {
      if (given[i]) continue;
      // Defaults are checked only against what lines claimed, not against each other, so two
      // controls sharing a default both keep it.
      for (const T item : lists[i]) {
        if (owner.count(static_cast<int>(item)) == 0) result[i].push_back(item);
      }
      if (result[i].empty() && !lists[i].empty()) {
        // With nothing left of a list that had items, every default is in owner, the first one
        // too, so this lookup finds an entry and adds none.
        const auto& [taker, line] = owner[static_cast<int>(lists[i].front())];
        const std::string name = Label(pad, lists[i].front());
        Warn(line, std::string(ControlName(static_cast<Control>(i))) + " is left without " +
                       (pad ? "a button" : "a key") + ": its default, " + name + ", is bound to " +
                       std::string(ControlName(taker)) + " here");
      }
    }
    // The array came in holding the defaults and goes out holding the final bindings.
    lists = result;
  }

  // What a list's items are called in a message.
  std::string Label(bool pad, int item) const {
    return pad ? names_.ButtonName(item) : KeyLabel(names_, item);
  }

 private:
  std::string_view fileName_;
  const ControlNames& names_;
  std::vector<std::pair<int, std::string>> warnings_;
};

}  // namespace

// Out-of-range volumes are clamped first. 50 gives 0.5 squared, a gain of 0.25, and 100 gives
// exactly 1.
float VolumeGain(int volume) {
  const float fraction = static_cast<float>(std::clamp(volume, 0, kMaxVolume)) / kMaxVolume;
  return fraction * fraction;
}

// Going down from between two steps starts at the step above, so 45 goes to 40 and not to 30;
// going up starts at the step below, so 45 goes to 50. On the grid both start at the volume
// itself: 40 goes to 30 or 50. The clamp stops 100 from going to 110.
int SteppedVolume(int volume, int step) {
  const int below = (volume / kVolumeStep) * kVolumeStep;
  const int from = step < 0 && below != volume ? below + kVolumeStep : below;
  return std::clamp(from + step, 0, kMaxVolume);
}

// Warnings are added to the caller's list, which is not cleared. The reader holds them back until
// the end so that they can be sorted by line.
Settings ReadSettings(std::string_view text, std::string_view fileName, const ControlNames& names,
                      std::vector<std::string>& warnings) {
  Settings s;
  Reader reader(fileName, names);
  const ConfigLines lines = ParseConfig(text);
  for (const ConfigProblem& problem : lines.problems)
    reader.Warn(problem.line, problem.what + "; it is left out");
  std::vector<BindingLine> keys;
  std::vector<BindingLine> buttons;
  for (const ConfigEntry& entry : lines.entries) {
    if (entry.section == "window") {
      reader.Window(entry, s);
    } else if (entry.section == "sound") {
      reader.Sound(entry, s);
    } else if (entry.section == "keys") {
      reader.Binding(entry, false, s, keys);
    } else if (entry.section == "pad") {
      reader.Binding(entry, true, s, buttons);
    } else if (entry.section == "clips") {
      reader.Clips(entry, s);
    } else {
      reader.Unknown(entry);
    }
  }
  std::array<std::vector<int>, kControls> keyLists;
  std::array<std::vector<int>, kControls> buttonLists;
  // Taken before anything is stored in s.bindings, so these are the host's defaults, which Resolve
  // needs to fill the controls no line names.
  for (std::size_t i = 0; i < kControls; ++i) {
    keyLists[i] = KeysOf(s, names, i);
    buttonLists[i] = ButtonsOf(s, names, i);
  }
  // Keys and buttons are resolved apart, each with its own record of owners, so a key and a button
  // with the same code do not clash.
  reader.Resolve(keys, false, keyLists);
  reader.Resolve(buttons, true, buttonLists);
  for (std::size_t i = 0; i < kControls; ++i) {
    // From here on each control has a list of its own, possibly empty, and the host's defaults are
    // no longer consulted for these settings.
    s.bindings.keys[i] = keyLists[i];
    s.bindings.buttons[i] = buttonLists[i];
  }
  reader.TakeWarnings(warnings);
  return s;
}

Settings LoadSettings(const std::filesystem::path& path, const ControlNames& names,
                      std::vector<std::string>& warnings) {
  // No known path is treated like a missing file: defaults, with no warning. In these cases the
  // bindings stay unset and still mean the host's defaults.
  if (path.empty()) return {};
  ConfigText text;
  std::string error;
  switch (ReadConfigFile(path, text, error)) {
    case ConfigRead::Missing:
      return {};
    case ConfigRead::Unreadable:
      warnings.push_back("plonk: " + Utf8OfPath(path) + ": cannot be read (" + error +
                         "); using the default settings");
      return {};
    case ConfigRead::Read:
      break;
  }
  // The name made here lives until the call returns, as long as the reader inside needs its view
  // of it.
  return ReadSettings(text.text, Utf8OfPath(path), names, warnings);
}

std::string SettingsText(const Settings& s, const ControlNames& names) {
  std::string text =
      "# plonk's settings. Saved as ~/.config/plonk/plonk.conf (or where XDG_CONFIG_HOME says),\n"
      "# they are read at every start; a setting left out keeps its default, and an option on\n"
      "# the command line wins over the file. Written \"key = value\", \"#\" starts a comment.\n"
      "\n"
      "[window]\n"
      "# The window is scale x 320x240 pixels, 1 to 8; 0: the largest that fits the desktop.\n"
      "scale = " +
      std::to_string(s.scale) +
      "\n"
      "# Start in fullscreen (F11 or Alt+Enter switches): yes or no.\n"
      "fullscreen = " +
      YesNoText(s.fullscreen) +
      "\n"
      "# Pause while the window is minimised or has lost the focus: yes or no.\n"
      "pause_away = " +
      YesNoText(s.pauseAway) +
      "\n"
      "# The window's last size and place, written back when the game closes. The size counts\n"
      "# when scale is 0; the place is not used when it is off every screen.\n";
  // An unknown value becomes a commented-out line, "# width =", because "width = 0" would be
  // refused on reading. The flag decides and not the value, since 0 is a real place for x and y.
  const auto optional = [](const char* key, bool known, int value) {
    return known ? std::string(key) + " = " + std::to_string(value) + "\n"
                 : std::string("# ") + key + " =\n";
  };
  text += optional("width", s.width > 0, s.width);
  text += optional("height", s.height > 0, s.height);
  text += optional("x", s.x.has_value(), s.x.value_or(0));
  text += optional("y", s.y.has_value(), s.y.value_or(0));
  text +=
      "\n"
      "[sound]\n"
      "# The sound's level, 0 (silent) to 100 (full); F9 and F10 change it while playing.\n"
      "volume = " +
      std::to_string(s.volume) +
      "\n"
      "# The output device by name; empty for the system's default.\n"
      "device =" +
      (s.device.empty() ? "" : " " + s.device) +
      "\n"
      "\n"
      "[keys]\n"
      "# Each of the game's keys, and the window's own actions, bound to one or more keys by\n"
      "# their SDL names, separated by commas (Comma for the comma key itself); empty for none.\n"
      "# The game only ever sees its own keys, so recordings are the same whatever the keys.\n";
  // The names follow the order of Control. Lists come through KeysOf, so defaults are written out
  // in full, and through KeyLabel, so the comma key cannot be mistaken for a separator.
  for (std::size_t i = 0; i < kControls; ++i) {
    text +=
        Assignment(ControlName(static_cast<Control>(i)),
                   ListText(KeysOf(s, names, i), [&](int key) { return KeyLabel(names, key); }));
  }
  text +=
      "\n"
      "[pad]\n"
      "# The same for a gamepad's buttons: a b x y back guide start leftstick rightstick\n"
      "# leftshoulder rightshoulder dpup dpdown dpleft dpright misc1 paddle1 to paddle4\n"
      "# touchpad. The left stick always moves the paddle; any button not bound is a key.\n";
  for (std::size_t i = 0; i < kControls; ++i) {
    text += Assignment(
        ControlName(static_cast<Control>(i)),
        ListText(ButtonsOf(s, names, i), [&](int button) { return names.ButtonName(button); }));
  }
  text +=
      "\n"
      "[clips]\n"
      "# How many seconds a clip (F8: the last moments played, as a video) lasts, 1 to 600.\n"
      "seconds = " +
      std::to_string(s.clipSeconds) + "\n";
  return text;
}

namespace {

// What the line says was lost when nothing could be written back.
std::string NotKept(const SettingsWriteBack& back) {
  if (back.place && back.volume) return "the window's place and the volume were not kept";
  // Callers get here only with at least one of the two set, so no place means it was the volume.
  return back.place ? "the window's place was not kept" : "the volume was not kept";
}

}  // namespace

// Works out the new text first and checks whether it may be written only when it differs from the
// old.
bool WriteBackSettings(const std::filesystem::path& path, const SettingsWriteBack& back,
                       std::string& error) {
  if (path.empty() || (!back.place && !back.volume)) return true;
  ConfigText text;
  switch (ReadConfigFile(path, text, error)) {
    // The result is true although the read may have filled error, so callers have to go by the
    // result and not by whether error is empty.
    case ConfigRead::Unreadable:
      return true;  // not ours to replace
    case ConfigRead::Missing:
      // A blank line comes before the first section.
      text.text = "# plonk's settings: plonk --print-config shows every one, with its default.\n";
      break;
    case ConfigRead::Read:
      break;
  }
  // Within what the file may say, so that the next start reads it without a warning.
  std::vector<std::pair<std::string, std::string>> window;
  // A window 200 wide is saved as 320, the least the reader accepts.
  if (back.place) {
    window = {{"width", std::to_string(std::clamp(back.place->width, kMinWidth, kMaxSide))},
              {"height", std::to_string(std::clamp(back.place->height, kMinHeight, kMaxSide))},
              {"x", std::to_string(std::clamp(back.place->x, -kMaxCoordinate, kMaxCoordinate))},
              {"y", std::to_string(std::clamp(back.place->y, -kMaxCoordinate, kMaxCoordinate))}};
  }
  std::vector<std::pair<std::string, std::string>> sound;
  if (back.volume) sound = {{"volume", std::to_string(std::clamp(*back.volume, 0, kMaxVolume))}};
  std::string updated = text.text;
  // The second edit starts from the first one's result, so both sections reach the file in a
  // single replacement.
  if (!window.empty()) updated = SetConfigValues(updated, "window", window);
  if (!sound.empty()) updated = SetConfigValues(updated, "sound", sound);
  // Comes before the two checks below, so a read-only or partly unreadable file that already holds
  // these values is no error.
  if (updated == text.text) return true;  // it says so already
  // The text lacks what could not be decoded, so writing it back would lose those bytes for good.
  if (!text.whole) {
    error = Utf8OfPath(path) + " is not all UTF-16 text, so it stays as it is: " + NotKept(back);
    return false;
  }
  // Asked explicitly because a rename on POSIX systems needs leave to write the folder, not the
  // file, and would replace a read-only file without complaint.
  if (!ConfigWritable(path)) {
    error = Utf8OfPath(path) + " is read-only: " + NotKept(back);
    return false;
  }
  return ReplaceConfigFile(path, updated, text.encoding, error);
}

}  // namespace plonk

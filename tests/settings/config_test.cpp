// The settings file: what each line means, the one warning for each line that cannot be used,
// and the window's place written back without disturbing what the player wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sdl/input/bindings.hpp"
#include "hosts/sdl/session/options.hpp"
#include "os/os.hpp"
#include "settings/config_file.hpp"
#include "settings/config_settings.hpp"

namespace plonk {
namespace {

// Binary mode hands back line ends and UTF-16 bytes exactly as they lie on disk. A file that
// cannot be opened gives an empty string, the same as an empty file, so a test that must tell the
// two apart has to ask whether the file exists.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can already read the file. What was in the file before is cut off, and a failure to open it
// goes unreported.
void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a folder of its own under the temporary directory. The process id and the test's
// name in the folder's name keep tests apart even when several processes run them at once.
class ConfigFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("plonk-config-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run that had the same process id would bring its files into this
    // test, so it is cleared before it is made.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Only one test makes a file called "locked". The overload with an error code lets the
    // permission change fail quietly in the others, where the throwing one would throw out of
    // TearDown.
    std::error_code ignored;
    std::filesystem::permissions(folder_ / "locked", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

// One text covers the reader's leniency: section names and keys in any case, blanks around them,
// comments after values and empty lines. The single bad line sits in the middle to show that the
// lines after it are still read.
TEST(Settings, EverySettingIsReadWhateverTheCaseAndCommentsAndBlanks) {
  std::vector<std::string> warnings;
  const Settings s = ReadSettings(
      "# mine\n"
      "[Window]\n"
      "  Scale=3\n"
      "fullscreen = yes   # for the big screen\n"
      "pause_away = off\n"
      "width = 800\theight = x\n"  // one bad line: the whole line is a value
      "height = 600\n"
      "x = -20\n"
      "y = 40\n"
      "\n"
      "[SOUND]\n"
      "volume = 35\n"
      "device = USB Audio #2 # the headphones\n"
      "[keys]\n"
      "up = space, Up\n"
      "S = q\n"
      "Enter = Comma\n"
      "[pad]\n"
      "Backspace = rightshoulder\n"
      "fullscreen = GUIDE\n",
      "p.conf", SdlControlNames(), warnings);
  // An ASSERT, because the next check indexes the list and must not run if it is empty.
  ASSERT_EQ(warnings.size(), 1u);
  // The line is split at its first "=", so everything after it, tab and second "=" included, is
  // the value of width. The "height = x" inside it never counts as a setting, and height takes 600
  // from the next line.
  EXPECT_EQ(warnings[0],
            "plonk: p.conf:6: bad value \"800\theight = x\" for width (a whole number from 320 to "
            "16384); using the default, the size the game picks");
  EXPECT_EQ(s.scale, 3);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.pauseAway);
  // Zero is the default width and stands for the size the game picks, although 0 written in the
  // file would be outside the 320 to 16384 it accepts.
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 600);
  EXPECT_EQ(s.x, -20);
  EXPECT_EQ(s.y, 40);
  EXPECT_EQ(s.volume, 35);
  // Both "#" signs follow a space, but only the second has a space after it. That one starts the
  // comment, while "#2" stays part of the name.
  EXPECT_EQ(s.device, "USB Audio #2");
  // The settings hold what the file said about bindings. Bindings::Of makes the full tables from
  // it, with the defaults for controls the file does not mention.
  const Bindings b = Bindings::Of(s.bindings);
  const auto keys = [&](Control c) { return b.keys[static_cast<std::size_t>(c)]; };
  const auto pad = [&](Control c) { return b.buttons[static_cast<std::size_t>(c)]; };
  EXPECT_EQ(keys(Control::Up), (std::vector<SDL_Keycode>{SDLK_SPACE, SDLK_UP}));
  // The names in the file are not the enumerators: S is Control::Sound, and Backspace further down
  // is Control::Restart.
  EXPECT_EQ(keys(Control::Sound), (std::vector<SDL_Keycode>{SDLK_q}));
  EXPECT_EQ(keys(Control::Enter), (std::vector<SDL_Keycode>{SDLK_COMMA}));
  // Left is not in the file, so it keeps its default keys. The comparison needs Left to be the
  // control at index 0.
  EXPECT_EQ(keys(Control::Left), Bindings::Defaults().keys[0]);
  EXPECT_EQ(pad(Control::Restart),
            (std::vector<SDL_GameControllerButton>{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}));
  // The section decides what a key means: "fullscreen" is a yes or no in [window] and a control in
  // [pad].
  EXPECT_EQ(pad(Control::Fullscreen),
            (std::vector<SDL_GameControllerButton>{SDL_CONTROLLER_BUTTON_GUIDE}));
}

// Each line the game cannot use: one warning naming the file and line, what is wrong and the
// default, and the setting keeps its default.
TEST(Settings, ABadLineIsOneWarningAndTheDefault) {
  struct Case {
    // The bad line has to be the second one, since the check below puts "f.conf:2:" before each
    // warning. That is why the case without a section starts with a lone "#".
    const char* text;
    const char* warning;  // after "plonk: f.conf:2: "
  };
  // The two volume cases lie one step outside the range at either end, -1 and 101. In "Up = Space,
  // Hyperspace" the first key is good, but one unknown name drops the whole line, so Up goes back
  // to its default and does not keep Space.
  const Case cases[] = {
      {"[window]\nscale = 9",
       "bad value \"9\" for scale (a whole number from 0 to 8); using the "
       "default, 0"},
      {"[window]\nscale = 2.5",
       "bad value \"2.5\" for scale (a whole number from 0 to 8); using "
       "the default, 0"},
      {"[window]\nfullscreen = maybe",
       "bad value \"maybe\" for fullscreen (yes or no); using "
       "the default, no"},
      {"[window]\npause_away =",
       "bad value \"\" for pause_away (yes or no); using the default, "
       "yes"},
      {"[window]\nwidth = 100",
       "bad value \"100\" for width (a whole number from 320 to 16384); "
       "using the default, the size the game picks"},
      {"[window]\nx = 1e9",
       "bad value \"1e9\" for x (a whole number from -100000 to 100000); "
       "using the default, centred"},
      {"[sound]\nvolume = -1",
       "bad value \"-1\" for volume (a whole number from 0 to 100); "
       "using the default, 100"},
      {"[sound]\nvolume = 101",
       "bad value \"101\" for volume (a whole number from 0 to 100); "
       "using the default, 100"},
      {"[sound]\nloud = yes", "unknown setting \"loud\" in [sound]; it is left out"},
      {"[colours]\nred = 1", "unknown setting \"red\" in [colours]; it is left out"},
      {"#\nscale = 2", "\"scale\" comes before any [section]; it is left out"},
      {"[window]\nscale 2", "cannot read \"scale 2\" (expected key = value); it is left out"},
      {"[window]\n= 2", "no key before \"=\"; it is left out"},
      {"[window]\n[sound",
       "cannot read the heading \"[sound\" (a section is written [name]); it "
       "is left out"},
      {"[keys]\nUp = Space, Hyperspace",
       "unknown key \"Hyperspace\" for Up; using the default, "
       "Up"},
      {"[keys]\nfire = Space", "unknown setting \"fire\" in [keys]; it is left out"},
      {"[keys]\nEnter = Rturn",
       "unknown key \"Rturn\" for Enter; using the default, Return, "
       "Keypad Enter"},
      {"[pad]\nUp = z", "unknown button \"z\" for Up; using the default, a, dpup"},
      {"[pad]\nBackspace = a b", "unknown button \"a b\" for Backspace; using the default, none"},
  };
  // Comparing the whole printed text, and not just the setting named in the line, also catches a
  // bad line that changes some other setting.
  const std::string defaults = SettingsText(Settings{}, SdlControlNames());
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    const Settings s = ReadSettings(c.text, "f.conf", SdlControlNames(), warnings);
    ASSERT_EQ(warnings.size(), 1u) << c.text;
    EXPECT_EQ(warnings[0], std::string("plonk: f.conf:2: ") + c.warning) << c.text;
    EXPECT_EQ(SettingsText(s, SdlControlNames()), defaults) << c.text;
  }
}

// Two rules meet here. Between two lines of the file, the earlier one keeps the key: Space stays
// with Up. Between a line and another control's default, the line wins: "Down = Left" takes the
// Left key from the control Left, and the warning carries the number of the line that took it.
TEST(Settings, AKeyBoundTwiceStaysWithTheFirstAndADefaultTakenAwayIsSaid) {
  std::vector<std::string> warnings;
  const Settings s = ReadSettings(
      "[keys]\n"
      "Up = Space\n"
      "Enter = Space, Return\n"
      "Down = Left\n"
      "[pad]\n"
      "h = b\n",
      "f.conf", SdlControlNames(), warnings);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0],
            "plonk: f.conf:3: Space is already bound to Up on line 2, which keeps it; Enter goes "
            "without it");
  EXPECT_EQ(warnings[1],
            "plonk: f.conf:4: Left is left without a key: its default, Left, is bound to Down "
            "here");
  EXPECT_EQ(warnings[2],
            "plonk: f.conf:6: Enter is left without a button: its default, b, is bound to h here");
  const auto keys = Bindings::Of(s.bindings).keys;
  EXPECT_EQ(keys[static_cast<std::size_t>(Control::Up)], (std::vector<SDL_Keycode>{SDLK_SPACE}));
  // A line replaces the whole default list, so Keypad Enter is gone as well. Of "Space, Return"
  // only Return is left, because Up holds Space.
  EXPECT_EQ(keys[static_cast<std::size_t>(Control::Enter)],
            (std::vector<SDL_Keycode>{SDLK_RETURN}));
  // A control whose default was taken ends with an empty list; it is not given some other key.
  EXPECT_TRUE(keys[static_cast<std::size_t>(Control::Left)].empty());
}

TEST(Settings, ThePrintedSettingsReadBackToThemselves) {
  Settings s;
  s.scale = 2;
  s.volume = 40;
  s.width = 1000;
  s.height = 700;
  s.x = 5;
  s.y = -3;
  s.device = "Speakers";
  // Commas separate the keys in a list, so the comma key itself has to be printed by its name or
  // the line would not read back.
  s.bindings.keys[static_cast<std::size_t>(Control::Left)] =
      std::vector<int>{SDLK_a, SDLK_COMMA, SDLK_KP_4};
  // An empty list means the player wants no key here. It must survive printing and reading as that
  // and not turn into the default.
  s.bindings.keys[static_cast<std::size_t>(Control::Screenshot)] = std::vector<int>{};
  std::vector<std::string> warnings;
  const std::string text = SettingsText(s, SdlControlNames());
  EXPECT_EQ(SettingsText(ReadSettings(text, "p", SdlControlNames(), warnings), SdlControlNames()),
            text);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(Settings, TheCommandLineWinsOverTheFile) {
  Settings s;
  s.scale = 2;
  s.volume = 40;
  ProgramOptions options;
  // Nothing has been set in the options yet, so the values from the file must come through
  // untouched.
  ApplyCommandLine(options, s);
  EXPECT_EQ(s.scale, 2);
  EXPECT_EQ(s.volume, 40);
  options.scale = 5;
  // Zero is a real choice. If it were taken for "not given", the 40 from the file would stay; the
  // same goes for the false given to pauseAway below.
  options.volume = 0;
  options.fullscreen = true;
  options.pauseAway = false;
  ApplyCommandLine(options, s);
  EXPECT_EQ(s.scale, 5);
  EXPECT_EQ(s.volume, 0);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.pauseAway);
}

TEST(Settings, FullVolumeIsTheSynthesisersOwnLevel) {
  EXPECT_EQ(VolumeGain(100), 1.0f);
  EXPECT_EQ(VolumeGain(0), 0.0f);
  // Half volume gives less than half the gain, so the scale is not a straight line; the next check
  // asks that it still rises.
  EXPECT_LT(VolumeGain(50), 0.5f);
  EXPECT_GT(VolumeGain(50), VolumeGain(40));
  // F9 and F10 by tens, onto the tens from a level between them, never past 0 or 100.
  const int steps[][3] = {{100, 10, 100}, {100, -10, 90}, {0, -10, 0}, {0, 10, 10},
                          {35, 10, 40},   {35, -10, 30},  {5, -10, 0}, {95, 10, 100}};
  // From 35 a step goes to 40 or 30, not 45 or 25, and from 5 a step down stops at 0.
  for (const auto& [from, step, to] : steps)
    EXPECT_EQ(SteppedVolume(from, step), to) << from << " " << step;
}

// Works on text alone, without a file. A commented key counts as a placeholder only when nothing
// follows its "=", and only inside the section being changed. So in the last check "# x =" in
// [window] is filled in, while "# y = 5" stays and "y = 2" goes in below "scale = 0".
TEST(ConfigText, SettingValuesKeepsEveryOtherByte) {
  const std::string mine =
      "# my settings\r\n"
      "[window]\r\n"
      "Width = 640   # was 800\r\n"
      "scale = 0\r\n"
      "\r\n"
      "[sound]\r\n"
      "volume = 20\r\n";
  // "width" finds "Width", whose spelling, spacing and comment stay while 640 becomes 1024. The
  // missing height goes after the section's last setting, ahead of the blank line, and gets the
  // \r\n the file uses.
  EXPECT_EQ(SetConfigValues(mine, "window", {{"width", "1024"}, {"height", "768"}}),
            "# my settings\r\n"
            "[window]\r\n"
            "Width = 1024   # was 800\r\n"
            "scale = 0\r\n"
            "height = 768\r\n"
            "\r\n"
            "[sound]\r\n"
            "volume = 20\r\n");
  // No such section: it comes last; a missing last newline is mended; "key =" gets its value.
  EXPECT_EQ(SetConfigValues("[sound]\nvolume = 20", "window", {{"x", "1"}}),
            "[sound]\nvolume = 20\n\n[window]\nx = 1\n");
  EXPECT_EQ(SetConfigValues("[window]\nx =\n", "window", {{"x", "7"}}), "[window]\nx = 7\n");
  // With no text before it the new section gets no blank line in front, unlike the one added after
  // [sound] above.
  EXPECT_EQ(SetConfigValues("", "window", {{"x", "1"}}), "[window]\nx = 1\n");
  // A key shown as "# key =" (as --print-config shows one not known yet) is filled in there.
  EXPECT_EQ(SetConfigValues("[window]\nscale = 0\n# the place\n# x =\n# y = 5\n[keys]\n# x =\n",
                            "window", {{"x", "1"}, {"y", "2"}}),
            "[window]\nscale = 0\ny = 2\n# the place\nx = 1\n# y = 5\n[keys]\n# x =\n");
}

TEST_F(ConfigFolder, TheWindowsPlaceIsWrittenBackOnlyWhereItMayBe) {
  const auto path = folder_ / "sub" / "plonk.conf";
  std::string error;
  // Missing: created, folder and all, and read back without a warning.
  ASSERT_TRUE(WriteBackSettings(path, {WindowPlace{800, 600, 10, 20}, {}}, error)) << error;
  std::vector<std::string> warnings;
  // Reading the new file through the normal loader shows that what is written lies within what the
  // reader accepts.
  const Settings back = LoadSettings(path, SdlControlNames(), warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(back.height, 600);
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 20);

  // The player's own lines stay; only the window's keys change.
  const std::string mine = "# keep me\n[keys]\nUp = Space\n[window]\nwidth = 800 # mine\n";
  WriteAll(path, mine);
  // width is changed where it stands and keeps its comment. The three keys that were missing
  // follow it in the order height, x, y.
  ASSERT_TRUE(WriteBackSettings(path, {WindowPlace{1000, 750, -5, 0}, {}}, error)) << error;
  EXPECT_EQ(ReadAll(path),
            "# keep me\n[keys]\nUp = Space\n[window]\nwidth = 1000 # mine\nheight = 750\n"
            "x = -5\ny = 0\n");
  // Saying the same again leaves the file alone; a size below the smallest is saved as that.
  const auto before = std::filesystem::last_write_time(path);
  ASSERT_TRUE(WriteBackSettings(path, {WindowPlace{1000, 750, -5, 0}, {}}, error));
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  ASSERT_TRUE(WriteBackSettings(path, {WindowPlace{100, 100, 0, 0}, {}}, error));
  // 100 by 100 is raised to 320 by 240. Written as given, "width = 100" would be a bad value at
  // the next start and the player would get a warning for it. The position 0, 0 is not a size and
  // is left as it is.
  EXPECT_NE(ReadAll(path).find("width = 320 # mine\nheight = 240\n"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    EXPECT_EQ(entry.path().filename(), "plonk.conf") << "a file left beside it";

  // The printed settings saved as they are: the place fills in their placeholders.
  WriteAll(path, SettingsText(Settings{}, SdlControlNames()));
  // The default settings print the unknown place as empty commented keys. Filling those in must
  // give, byte for byte, what printing the same values gives, so SettingsText and the write-back
  // have to agree on the layout.
  ASSERT_TRUE(WriteBackSettings(path, {WindowPlace{640, 480, 7, 8}, {}}, error)) << error;
  Settings placed;
  placed.width = 640;
  placed.height = 480;
  placed.x = 7;
  placed.y = 8;
  EXPECT_EQ(ReadAll(path), SettingsText(placed, SdlControlNames()));

  // A link stays a link to the player's file.
  const auto real = folder_ / "real.conf";
  WriteAll(real, "[window]\n");
  const auto link = folder_ / "link.conf";
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(WriteBackSettings(link, {WindowPlace{640, 480, 1, 2}, {}}, error)) << error;
  // is_symlink looks at the link itself. Renaming a new file over the given path would leave a
  // plain file here and the player's real file unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "[window]\nwidth = 640\nheight = 480\nx = 1\ny = 2\n");

  // A file that cannot be read is not replaced.
  const auto folder = folder_ / "a-folder.conf";
  std::filesystem::create_directories(folder);
  // The call answers true although no place was stored, so true means there is nothing to report,
  // not that the file now holds the place.
  EXPECT_TRUE(WriteBackSettings(folder, {WindowPlace{640, 480, 1, 2}, {}}, error));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// The file as it lies, in UTF-16 of either order with its mark.
std::string Utf16(std::string_view ascii, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  // The high byte is always written as zero, so this is right for ASCII only: "[" becomes 5B 00
  // with the little end first and 00 5B with the big end first.
  for (const char c : ascii) {
    out += little ? c : '\0';
    out += little ? '\0' : c;
  }
  return out;
}

std::filesystem::perms ModeOf(const std::filesystem::path& path) {
  // status() follows links, so a link gives the mode of the file it leads to.
  return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

// Any bytes behind a UTF-16 mark: read without fault, and what reads whole is written back to
// the same bytes (surrogate pairs included); a UTF-8 file, marked or not, comes back as it was.
TEST(ConfigText, UTF16ReadsAndWritesBackToTheSameBytes) {
  // The fixed seed makes each run try the same 3000 inputs, so a failing index can be looked at
  // again.
  std::mt19937 random(25);
  int whole = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = i % 2 == 0 ? "\xFF\xFE" : "\xFE\xFF";
    // From 0 to 11 units, so a mark with nothing behind it is tried too.
    const int units = static_cast<int>(random() % 12);
    for (int u = 0; u < units; ++u) {
      // Mostly ASCII and surrogates, where the faults would be.
      const unsigned pick = random() % 4;
      // A quarter of the units are 0x20 to 0x7F, a quarter are surrogates from 0xD800 to 0xDFFF,
      // often without their partner, and the rest are any 16-bit value.
      const unsigned unit = pick == 0   ? 0x20 + random() % 0x60
                            : pick == 1 ? 0xD800 + random() % 0x800
                                        : random() % 0x10000;
      const char hi = static_cast<char>(unit >> 8);
      const char lo = static_cast<char>(unit & 0xFF);
      bytes += i % 2 == 0 ? std::string{lo, hi} : std::string{hi, lo};
    }
    // About one input in eight gets a last byte that is only half a unit, which cannot be whole
    // UTF-16.
    if (random() % 8 == 0) bytes += 'x';
    const ConfigText text = DecodeConfigText(bytes);
    // The mark alone decides the encoding, even when what follows is broken.
    ASSERT_EQ(text.encoding, i % 2 == 0 ? ConfigEncoding::Utf16Little : ConfigEncoding::Utf16Big);
    // Text that did not read whole promises no way back to its bytes; for such input, decoding
    // without trouble is all that is asked.
    if (!text.whole) continue;
    ++whole;
    EXPECT_EQ(EncodeConfigText(text.text, text.encoding), bytes) << i;
  }
  // A decoder that called nothing whole would skip every comparison above and still pass, so this
  // makes sure that enough of them ran.
  EXPECT_GT(whole, 500);  // enough of them read whole
  for (const std::string utf8 : {"[window]\nx = 1\n", "\xEF\xBB\xBF[keys]\nUp = \xC3\xA9\n"}) {
    const ConfigText text = DecodeConfigText(utf8);
    EXPECT_TRUE(text.whole);
    // The mark is not part of the decoded text, or the first heading would not start with "[". The
    // encoding remembers it, which is how the next line gets it back.
    EXPECT_EQ(text.text.substr(0, 1), "[");
    EXPECT_EQ(EncodeConfigText(text.text, text.encoding), utf8);
  }
}

TEST_F(ConfigFolder, TheFileIsThePlayersWhateverItIsAndWhereverItLies) {
  using std::filesystem::perms;
  // How the file or its folder is prepared before the write. It is kept apart from the bytes so
  // that one loop can set up every case.
  enum class Lies {
    Plain,
    ReadOnly,
    InReadOnlyFolder,
    MissingInReadOnlyFolder,
    DanglingLink,
    LinkToLink
  };
  struct Case {
    const char* name;
    Lies lies;
    std::string before;  // the file's bytes (none for a missing file)
    // Empty means that no file may exist at the end, not that an empty one does.
    std::string after;   // the file's bytes at the end
    const char* error;   // what the one line says after the path, or nothing
  };
  const std::string place = "width = 640\nheight = 480\nx = 1\ny = 2\n";
  // In the little-end case "x = 5" becomes 1 where it stands, and the missing width, height and y
  // follow it in that order. A file with an odd byte could not be written back to the same bytes,
  // so it is refused and left alone.
  const Case cases[] = {
      {"a comment right after the =", Lies::Plain, "[window]\nwidth = # note\n",
       "[window]\nwidth = 640 # note\nheight = 480\nx = 1\ny = 2\n", nullptr},
      {"read-only", Lies::ReadOnly, "[window]\n", "[window]\n",
       " is read-only: the window's place was not kept"},
      {"in a read-only folder", Lies::InReadOnlyFolder, "[window]\n", "[window]\n",
       " is read-only: the window's place was not kept"},
      {"missing in a read-only folder", Lies::MissingInReadOnlyFolder, "", "",
       " is read-only: the window's place was not kept"},
      {"a dangling link: its target made", Lies::DanglingLink, "",
       "# plonk's settings: plonk --print-config shows every one, with its default.\n\n"
       "[window]\n" +
           place,
       nullptr},
      {"a link to a link", Lies::LinkToLink, "[window]\n", "[window]\n" + place, nullptr},
      {"a UTF-8 mark", Lies::Plain, "\xEF\xBB\xBF[window]\r\n",
       "\xEF\xBB\xBF[window]\r\nwidth = 640\r\nheight = 480\r\nx = 1\r\ny = 2\r\n", nullptr},
      {"UTF-16, little end first", Lies::Plain, Utf16("[window]\r\nx = 5\r\n", true),
       Utf16("[window]\r\nx = 1\r\nwidth = 640\r\nheight = 480\r\ny = 2\r\n", true), nullptr},
      {"UTF-16, big end first", Lies::Plain, Utf16("[window]\n", false),
       Utf16("[window]\n" + place, false), nullptr},
      {"UTF-16 with an odd byte", Lies::Plain, Utf16("[window]\n", true) + "x",
       Utf16("[window]\n", true) + "x",
       " is not all UTF-16 text, so it stays as it is: the window's place was not kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto where = folder_ / "case";
    std::filesystem::remove_all(where);
    std::filesystem::create_directories(where);
    auto file = where / "plonk.conf";  // the file written at the end
    auto named = file;                 // the name the game is given
    if (c.lies == Lies::DanglingLink || c.lies == Lies::LinkToLink) {
      std::filesystem::create_directories(where / "real");
      file = where / "real" / "plonk.conf";
      named = where / "link.conf";
      // A relative target is looked up from the link's own folder, not the working directory. With
      // two links the path runs link.conf, middle.conf, real/plonk.conf; with one, link.conf
      // points straight at a file that does not exist yet.
      std::filesystem::create_symlink("real/plonk.conf",
                                      c.lies == Lies::LinkToLink ? where / "middle.conf" : named);
      if (c.lies == Lies::LinkToLink) std::filesystem::create_symlink("middle.conf", named);
    }
    if (!c.before.empty()) WriteAll(file, c.before);
    // The mode changes only after the bytes are in, since a read-only file could not be filled by
    // its owner.
    if (c.lies == Lies::ReadOnly) std::filesystem::permissions(file, perms::owner_read);
    // The folder can still be listed and entered, but nothing in it can be made, renamed or
    // removed. The file keeps its own mode, and the expected answer is read-only all the same.
    if (c.lies == Lies::InReadOnlyFolder || c.lies == Lies::MissingInReadOnlyFolder)
      std::filesystem::permissions(where, perms::owner_read | perms::owner_exec);
    // A missing file has no mode to remember. The comparison further down is skipped under the
    // same condition.
    const auto modeBefore = c.before.empty() ? perms::none : ModeOf(file);

    std::string error;
    const bool kept = WriteBackSettings(named, {WindowPlace{640, 480, 1, 2}, {}}, error);
    EXPECT_EQ(kept, c.error == nullptr);
    // The message names the path the game was given, not the file a link leads to, and stays empty
    // on success.
    EXPECT_EQ(error, c.error == nullptr ? "" : named.string() + c.error);
    if (c.after.empty()) {
      EXPECT_FALSE(std::filesystem::exists(file));
    } else {
      EXPECT_EQ(ReadAll(file), c.after);
    }
    if (!c.before.empty()) {
      EXPECT_EQ(ModeOf(file), modeBefore);
    }
    if (named != file) {
      EXPECT_TRUE(std::filesystem::is_symlink(named));
    }
    // Without write permission on the folder, neither the next case nor TearDown could clear it.
    std::filesystem::permissions(where, perms::owner_all);
    // What is read back is what was written, the marks and UTF-16 taken as they are.
    if (kept) {
      std::vector<std::string> warnings;
      const Settings back = LoadSettings(named, SdlControlNames(), warnings);
      EXPECT_TRUE(warnings.empty()) << warnings.front();
      EXPECT_EQ(back.x, 1);
      EXPECT_EQ(back.width, 640);
    }
  }
}

TEST_F(ConfigFolder, TheVolumeGoesBackBesideThePlaceAndTheNewFileHasTheOldModeFromTheStart) {
  const auto path = folder_ / "plonk.conf";
  WriteAll(path, "[sound]\nvolume = 100 # loud\n[keys]\n");
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string error;
  // An empty optional means "leave this alone": with only a volume given, no [window] section
  // appears in the file.
  ASSERT_TRUE(WriteBackSettings(path, {std::nullopt, 40}, error)) << error;
  EXPECT_EQ(ReadAll(path), "[sound]\nvolume = 40 # loud\n[keys]\n");
  // The write must not widen the mode: a file only its owner could read and write stays that way.
  EXPECT_EQ(ModeOf(path), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(WriteBackSettings(path, {WindowPlace{640, 480, 1, 2}, 50}, error)) << error;
  std::vector<std::string> warnings;
  const Settings back = LoadSettings(path, SdlControlNames(), warnings);
  EXPECT_EQ(back.volume, 50);
  EXPECT_EQ(back.y, 2);

  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  // The message lists just what the call tried to save: both things here, only the volume in the
  // next call.
  EXPECT_FALSE(WriteBackSettings(path, {WindowPlace{800, 600, 1, 2}, 60}, error));
  EXPECT_EQ(error,
            path.string() + " is read-only: the window's place and the volume were not kept");
  EXPECT_FALSE(WriteBackSettings(path, {std::nullopt, 60}, error));
  EXPECT_EQ(error, path.string() + " is read-only: the volume was not kept");
  // Saying what the file says already is no write, read-only or not.
  EXPECT_TRUE(WriteBackSettings(path, {std::nullopt, 50}, error));

  // A new file is made in its final mode, whatever the umask, before a byte is in it.
  const auto fresh = folder_ / "fresh";
  // A mask of 077 would strip the group's read bit from the mode asked for, leaving only the
  // owner's two, so the check below passes only if the mode is set regardless of the mask. The
  // mask belongs to the whole process, so it is put back before the first ASSERT can leave the
  // test.
  const mode_t umask = ::umask(077);
  const int fd = CreateNewFile(fresh, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read);
  ::umask(umask);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ModeOf(fresh), std::filesystem::perms::owner_read |
                               std::filesystem::perms::owner_write |
                               std::filesystem::perms::group_read);
  EXPECT_EQ(std::filesystem::file_size(fresh), 0u);
  // The caller owns the descriptor and has to close it.
  CloseFile(fd);
  // A name already taken gives a negative result; the existing file is neither opened nor emptied.
  EXPECT_LT(CreateNewFile(fresh, std::filesystem::perms::owner_all), 0) << "one of that name";
}

TEST_F(ConfigFolder, AFileThatCannotBeReadIsOneWarningAndTheDefaults) {
  std::vector<std::string> warnings;
  const Settings missing = LoadSettings(folder_ / "none.conf", SdlControlNames(), warnings);
  EXPECT_TRUE(warnings.empty()) << "a missing file is the defaults, quietly";
  EXPECT_EQ(SettingsText(missing, SdlControlNames()), SettingsText(Settings{}, SdlControlNames()));

  // The path is the test's folder itself, which exists but is no file, so unlike a missing file it
  // earns a warning.
  LoadSettings(folder_, SdlControlNames(), warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "plonk: " + folder_.string() +
                             ": cannot be read (it is a folder); using the default settings");

  // Root passes permission checks, so the load below would succeed. The skip leaves the test here,
  // after the checks above have run.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without permission";
  const auto locked = folder_ / "locked";
  WriteAll(locked, "[sound]\nvolume = 1\n");
  // The name must stay the one TearDown gives its permissions back to.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // The folder's warning is still in the list; without this the count below would not be about
  // this load alone.
  warnings.clear();
  const Settings s = LoadSettings(locked, SdlControlNames(), warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "plonk: " + locked.string() +
                             ": cannot be read (Permission denied); using the default settings");
  // The default, not the 1 in the file, shows that nothing of the file was used.
  EXPECT_EQ(s.volume, 100);
}

}  // namespace
}  // namespace plonk

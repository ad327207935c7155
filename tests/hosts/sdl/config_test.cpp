// The settings file: what each line means, the one warning for each line that cannot be used,
// and the window's place written back without disturbing what the player wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sdl/session/options.hpp"
#include "hosts/sdl/settings/config_file.hpp"
#include "hosts/sdl/settings/config_settings.hpp"

namespace plonk {
namespace {

// Binary mode keeps line endings as they are, so the tests compare the file's exact bytes. A file
// that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed when the statement ends, and the caller
  // can read the file at once. What the file held before is cut off.
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test an empty folder of its own under the system's temporary folder and removes it
// afterwards, so no test touches the player's own settings.
class ConfigFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep runs that go on at the same time out of each
    // other's folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("plonk-config-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers come round again, so a folder left by a run that was cut short may still be
    // there. Its files would spoil the checks for a missing file.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // Only one test makes this file. The overload with an error code keeps its absence from
    // throwing in the others.
    std::filesystem::permissions(folder_ / "locked", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST(Settings, EverySettingIsReadWhateverTheCaseAndCommentsAndBlanks) {
  std::vector<std::string> warnings;
  // Headings and keys come in mixed case, and some values have a comment behind them. The only bad
  // line is the sixth, where a tab stands in place of a line break: the value is then all of
  // "800", the tab and "height = x".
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
      "p.conf", warnings);
  // Stops here if the count is wrong, since the next check reads the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "plonk: p.conf:6: bad value \"800\theight = x\" for width (a whole number from 320 to "
            "16384); using the default, the size the game picks");
  EXPECT_EQ(s.scale, 3);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.pauseAway);
  // 0 stands for the size the game picks. The bad width line does not spoil the height, which has
  // a good line of its own after it.
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 600);
  EXPECT_EQ(s.x, -20);
  EXPECT_EQ(s.y, 40);
  EXPECT_EQ(s.volume, 35);
  // Both # signs follow a blank. The first has no blank after it and stays part of the name, while
  // the second, with a blank on both sides, starts the comment.
  EXPECT_EQ(s.device, "USB Audio #2");
  const auto keys = [&](Control c) { return s.bindings.keys[static_cast<std::size_t>(c)]; };
  const auto pad = [&](Control c) { return s.bindings.buttons[static_cast<std::size_t>(c)]; };
  // The keys keep the order in which the line lists them, and they replace the default instead of
  // adding to it.
  EXPECT_EQ(keys(Control::Up), (std::vector<SDL_Keycode>{SDLK_SPACE, SDLK_UP}));
  EXPECT_EQ(keys(Control::Sound), (std::vector<SDL_Keycode>{SDLK_q}));
  // A written comma parts the names in a list, as in "space, Up", so the key itself goes by the
  // word Comma.
  EXPECT_EQ(keys(Control::Enter), (std::vector<SDL_Keycode>{SDLK_COMMA}));
  // A control the file does not mention keeps its default. The 0 is Left's place in the array, so
  // it has to follow if Left moves within Control.
  EXPECT_EQ(keys(Control::Left), Bindings::Defaults().keys[0]);
  // The file calls this control by the game's key, Backspace, while the code calls it Restart.
  EXPECT_EQ(pad(Control::Restart),
            (std::vector<SDL_GameControllerButton>{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}));
  EXPECT_EQ(pad(Control::Fullscreen),
            (std::vector<SDL_GameControllerButton>{SDL_CONTROLLER_BUTTON_GUIDE}));
}

// Each line the game cannot use: one warning naming the file and line, what is wrong and the
// default, and the setting keeps its default.
TEST(Settings, ABadLineIsOneWarningAndTheDefault) {
  struct Case {
    // The bad line is the second in each text, after a heading or a bare comment, so one prefix
    // with ":2: " fits all the warnings.
    const char* text;
    const char* warning;  // after "plonk: f.conf:2: "
  };
  // Several numbers lie just outside their range: scale 9 where 8 is the most, volume -1 and 101
  // around 0 to 100. One unknown name spoils a whole list: "Space, Hyperspace" does not leave Up
  // with Space but gives back its default. A default that is no plain number is put in words, such
  // as centred.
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
  // Comparing the printed text checks all the settings it shows at once, so a bad line that
  // changed some other setting would be noticed too.
  const std::string defaults = SettingsText(Settings{});
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    const Settings s = ReadSettings(c.text, "f.conf", warnings);
    ASSERT_EQ(warnings.size(), 1u) << c.text;
    EXPECT_EQ(warnings[0], std::string("plonk: f.conf:2: ") + c.warning) << c.text;
    EXPECT_EQ(SettingsText(s), defaults) << c.text;
  }
}

TEST(Settings, AKeyBoundTwiceStaysWithTheFirstAndADefaultTakenAwayIsSaid) {
  std::vector<std::string> warnings;
  const Settings s = ReadSettings(
      "[keys]\n"
      "Up = Space\n"
      "Enter = Space, Return\n"
      "Down = Left\n"
      "[pad]\n"
      "h = b\n",
      "f.conf", warnings);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0],
            "plonk: f.conf:3: Space is already bound to Up on line 2, which keeps it; Enter goes "
            "without it");
  EXPECT_EQ(warnings[1],
            "plonk: f.conf:4: Left is left without a key: its default, Left, is bound to Down "
            "here");
  EXPECT_EQ(warnings[2],
            "plonk: f.conf:6: Enter is left without a button: its default, b, is bound to h here");
  const auto& keys = s.bindings.keys;
  EXPECT_EQ(keys[static_cast<std::size_t>(Control::Up)], (std::vector<SDL_Keycode>{SDLK_SPACE}));
  EXPECT_EQ(keys[static_cast<std::size_t>(Control::Enter)],
            (std::vector<SDL_Keycode>{SDLK_RETURN}));
  // Left gets no other key in exchange: its list is empty, which is why the player is warned.
  EXPECT_TRUE(keys[static_cast<std::size_t>(Control::Left)].empty());
}

TEST(Settings, ThePrintedSettingsReadBackToThemselves) {
  // The values differ from the defaults, so a setting left out of the text would be noticed. Two
  // bindings are there for their form: the comma key must be printed as a word or it would split
  // its list, and an empty list must read back as empty and not as the default.
  Settings s;
  s.scale = 2;
  s.volume = 40;
  s.width = 1000;
  s.height = 700;
  s.x = 5;
  s.y = -3;
  s.device = "Speakers";
  s.bindings.keys[static_cast<std::size_t>(Control::Left)] = {SDLK_a, SDLK_COMMA, SDLK_KP_4};
  s.bindings.keys[static_cast<std::size_t>(Control::Screenshot)] = {};
  std::vector<std::string> warnings;
  const std::string text = SettingsText(s);
  EXPECT_EQ(SettingsText(ReadSettings(text, "p", warnings)), text);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(Settings, TheCommandLineWinsOverTheFile) {
  Settings s;
  s.scale = 2;
  s.volume = 40;
  ProgramOptions options;
  // No option has been given yet, so the values from the file must come through unchanged.
  ApplyCommandLine(options, s);
  EXPECT_EQ(s.scale, 2);
  EXPECT_EQ(s.volume, 40);
  options.scale = 5;
  // 0 is a volume like any other and must not be taken for an option that was not given.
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
  // Both ends are compared exactly: full volume must leave the samples as they are, and 0 must be
  // silence.
  EXPECT_EQ(VolumeGain(100), 1.0f);
  EXPECT_EQ(VolumeGain(0), 0.0f);
  // Half the volume gives less than half the gain, so the curve runs below a straight line between
  // the ends.
  EXPECT_LT(VolumeGain(50), 0.5f);
  EXPECT_GT(VolumeGain(50), VolumeGain(40));
  // F9 and F10 by tens, onto the tens from a level between them, never past 0 or 100.
  const int steps[][3] = {{100, 10, 100}, {100, -10, 90}, {0, -10, 0}, {0, 10, 10},
                          {35, 10, 40},   {35, -10, 30},  {5, -10, 0}, {95, 10, 100}};
  for (const auto& [from, step, to] : steps)
    EXPECT_EQ(SteppedVolume(from, step), to) << from << " " << step;
}

TEST(ConfigText, SettingValuesKeepsEveryOtherByte) {
  // Windows line endings, a capital in Width and a comment behind its value are all things that a
  // careless rewrite would lose.
  const std::string mine =
      "# my settings\r\n"
      "[window]\r\n"
      "Width = 640   # was 800\r\n"
      "scale = 0\r\n"
      "\r\n"
      "[sound]\r\n"
      "volume = 20\r\n";
  // width is found whatever its case and only 640 changes. height is new, so it goes after the
  // section's last setting, before the blank line, and takes the \r\n ending of its neighbours.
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
  // A new section is set off by a blank line only when something stands before it. Here nothing
  // does, so the heading comes first.
  EXPECT_EQ(SetConfigValues("", "window", {{"x", "1"}}), "[window]\nx = 1\n");
  // A key shown as "# key =" (as --print-config shows one not known yet) is filled in there.
  EXPECT_EQ(SetConfigValues("[window]\nscale = 0\n# the place\n# x =\n# y = 5\n[keys]\n# x =\n",
                            "window", {{"x", "1"}, {"y", "2"}}),
            "[window]\nscale = 0\ny = 2\n# the place\nx = 1\n# y = 5\n[keys]\n# x =\n");
}

TEST_F(ConfigFolder, TheWindowsPlaceIsWrittenBackOnlyWhereItMayBe) {
  // The folder "sub" does not exist yet, so the first save has to make it.
  const auto path = folder_ / "sub" / "plonk.conf";
  std::string error;
  // Missing: created, folder and all, and read back without a warning.
  ASSERT_TRUE(SaveWindowPlace(path, {800, 600, 10, 20}, error)) << error;
  std::vector<std::string> warnings;
  const Settings back = LoadSettings(path, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(back.height, 600);
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 20);

  // The player's own lines stay; only the window's keys change.
  const std::string mine = "# keep me\n[keys]\nUp = Space\n[window]\nwidth = 800 # mine\n";
  WriteAll(path, mine);
  ASSERT_TRUE(SaveWindowPlace(path, {1000, 750, -5, 0}, error)) << error;
  EXPECT_EQ(ReadAll(path),
            "# keep me\n[keys]\nUp = Space\n[window]\nwidth = 1000 # mine\nheight = 750\n"
            "x = -5\ny = 0\n");
  // Saying the same again leaves the file alone; a size below the smallest is saved as that.
  const auto before = std::filesystem::last_write_time(path);
  ASSERT_TRUE(SaveWindowPlace(path, {1000, 750, -5, 0}, error));
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  // Written as given, a width of 100 would be refused with a warning at the next reading, since
  // the least allowed is 320.
  ASSERT_TRUE(SaveWindowPlace(path, {100, 100, 0, 0}, error));
  EXPECT_NE(ReadAll(path).find("width = 320 # mine\nheight = 240\n"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    EXPECT_EQ(entry.path().filename(), "plonk.conf") << "a file left beside it";

  // The printed settings saved as they are: the place fills in their placeholders.
  WriteAll(path, SettingsText(Settings{}));
  ASSERT_TRUE(SaveWindowPlace(path, {640, 480, 7, 8}, error)) << error;
  Settings placed;
  placed.width = 640;
  placed.height = 480;
  placed.x = 7;
  placed.y = 8;
  // The same text as printing these settings afresh, so the four values stand where their
  // placeholders were and not below them.
  EXPECT_EQ(ReadAll(path), SettingsText(placed));

  // A link stays a link to the player's file.
  const auto real = folder_ / "real.conf";
  WriteAll(real, "[window]\n");
  const auto link = folder_ / "link.conf";
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(SaveWindowPlace(link, {640, 480, 1, 2}, error)) << error;
  // Putting a new file in place by renaming it over the link would replace the link itself and
  // leave real.conf with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "[window]\nwidth = 640\nheight = 480\nx = 1\ny = 2\n");

  // A file that cannot be read is not replaced.
  const auto folder = folder_ / "a-folder.conf";
  std::filesystem::create_directories(folder);
  // A folder stands in for the unreadable file. True means only that there is no error to report,
  // not that the place was saved.
  EXPECT_TRUE(SaveWindowPlace(folder, {640, 480, 1, 2}, error));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ConfigFolder, AFileThatCannotBeReadIsOneWarningAndTheDefaults) {
  std::vector<std::string> warnings;
  const Settings missing = LoadSettings(folder_ / "none.conf", warnings);
  EXPECT_TRUE(warnings.empty()) << "a missing file is the defaults, quietly";
  EXPECT_EQ(SettingsText(missing), SettingsText(Settings{}));

  LoadSettings(folder_, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "plonk: " + folder_.string() +
                             ": cannot be read (it is a folder); using the default settings");

  // Root passes the permission check, so the locked file would be read and the checks below would
  // fail. Those above have already run.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without permission";
  const auto locked = folder_ / "locked";
  // The volume is not the default, so the 100 expected at the end proves that nothing of the file
  // was used.
  WriteAll(locked, "[sound]\nvolume = 1\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // LoadSettings adds to the list, which still holds the folder's warning.
  warnings.clear();
  const Settings s = LoadSettings(locked, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "plonk: " + locked.string() +
                             ": cannot be read (Permission denied); using the default settings");
  EXPECT_EQ(s.volume, 100);
}

}  // namespace
}  // namespace plonk

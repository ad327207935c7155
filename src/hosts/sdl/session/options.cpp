/*
 * Turns the command line into a ParsedCommandLine and lays its choices over the settings.
 * ParseCommandLine walks argv with getopt_long and fills in ProgramOptions as it goes; the first
 * bad option or value ends the walk with an Error result and one line of text. Nothing is printed
 * here: the action and message go back to the caller. ApplyCommandLine is a separate step because
 * the settings file may itself be named by an option, so the line has to be parsed before the
 * settings are read.
 */
#include "hosts/sdl/session/options.hpp"

#include <getopt.h>

#include <charconv>
#include <string>

namespace plonk {

namespace {

// These are the values getopt_long returns. Options without a letter start at 256, above every
// character code, so none can be mistaken for the ':' or '?' that getopt returns for errors.
enum OptionId : int {
  kHelp = 'h',
  kVersion = 'V',
  kFullscreen = 256,
  kScale,
  kRecord,
  kShots,
  kNoPause,
  kVolume,
  kConfig,
  kPrintConfig,
  kPlay
};

// A null flag pointer makes getopt_long return the fourth field. The row of nulls ends the table
// for getopt, and the loops over it below must skip its null name.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"scale", required_argument, nullptr, kScale},
    {"record", required_argument, nullptr, kRecord},
    {"shots", required_argument, nullptr, kShots},
    {"no-pause", no_argument, nullptr, kNoPause},
    {"volume", required_argument, nullptr, kVolume},
    {"config", required_argument, nullptr, kConfig},
    {"print-config", no_argument, nullptr, kPrintConfig},
    {"play", required_argument, nullptr, kPlay},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh result, so options accepted before the error are dropped with it.
ParsedCommandLine Fail(std::string message) {
  ParsedCommandLine parsed;
  parsed.action = ParsedCommandLine::Action::Error;
  parsed.message = std::move(message);
  return parsed;
}

// The option as the player typed it, for messages ("--scale" or "--sca").
std::string Typed(char** argv, int index) {
  // The index can be argc, where argv holds a null pointer.
  std::string word = argv[index] != nullptr ? argv[index] : "";
  // "--scale=9" is reported as "--scale".
  const auto equals = word.find('=');
  if (equals != std::string::npos) word.resize(equals);
  return word;
}

}  // namespace

// Where the settings and the screenshots go, in the words of the system the game runs on.
#if defined(_WIN32)
#define PLONK_CONFIG_DEFAULT "%APPDATA%\\plonk\\plonk.conf"
#define PLONK_PICTURES "the Pictures folder"
#else
// These stay string literals so that they join the neighbouring pieces of the help text at compile
// time.
#define PLONK_CONFIG_DEFAULT "~/.config/plonk/plonk.conf"
#define PLONK_PICTURES "the pictures folder"
#endif

// The ranges for --scale and --volume are spelled out here and in the error messages, while the
// checks use kMaxScale and kMaxVolume: a changed limit has to be changed in all of them.
std::string HelpText() {
  return "usage: plonk [OPTION]... [FILE]\n"
         "Plonkatronicwhizzle, the paddle-and-ball game.\n"
         "\n"
         "Keys:\n"
         "  Left, Right     move the paddle\n"
         "  Up              fire a laser (once you have lasers)\n"
         "  Enter           fire a missile (once you have missiles)\n"
         "  Down            serve the ball again when it is stuck\n"
         "  s               sound off and on\n"
         "  h               help\n"
         "  Backspace       restart the stage\n"
         "  Escape          leave the game (then any key)\n"
         "  Alt+Enter, F11  fullscreen on and off\n"
         "  F9, F10         sound quieter, louder\n"
         "  F12             save a screenshot\n"
         "  A gamepad: d-pad or left stick moves, A laser, B missile, X serve, Y sound,\n"
         "  Back leaves, Start is help; any button is a key.\n"
         "\n"
         "Keys while watching a recording (--play):\n"
         "  Space           pause and go on (at the end: play again from the start)\n"
         "  .               one frame on, while paused\n"
         "  Left, Right     5 s back, 5 s on\n"
         "  PageUp, PageDown  60 s back, 60 s on\n"
         "  Home, End       the start, the end\n"
         "  -, + (or =)     slower, faster: 1/4, 1/2, 1, 2, 4, 8 and 16 times\n"
         "  T               take over: play on from here yourself\n"
         "  Escape          quit\n"
         "  The sound plays at the normal speed only. A file dropped on the window plays.\n"
         "\n"
         "Options:\n"
         "  --fullscreen    start in fullscreen\n"
         "  --scale N       a window of N x 320x240 pixels, N from 1 to 8\n"
         "  --record FILE   write the session to FILE as a script plonk-replay replays\n"
         "  --shots DIR     where F12 saves screenshots (default: " PLONK_PICTURES
         ")\n"
         "  --no-pause      keep playing while the window is away (minimised or unfocused)\n"
         "  --volume N      the sound's level, 0 to 100 (100: full)\n"
         "  --config FILE   read the settings from FILE (default: " PLONK_CONFIG_DEFAULT
         ")\n"
         "  --print-config  show every setting with its comment and exit\n"
         "  --play FILE     watch a recording (or any plonk-replay script); FILE alone does too;\n"
         "                  with --record, a game taken over is recorded from its start\n"
         "  --help          show this and exit\n"
         "  --version       show the version and exit\n"
         "Options win over the settings file; keys and pad buttons are bound there.\n";
}

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  opterr = 0;  // the messages are ours
  optind = 0;  // start afresh (also resets getopt's state between calls)
  for (;;) {
    // The word getopt is about to read, kept because optind has moved on by the time an error is
    // reported. On the first pass optind is still 0, and the first argument is argv[1].
    const int before = optind == 0 ? 1 : optind;
    // The '+' stops at the first word that is not an option, so argv is never reordered and the
    // index above stays right. The ':' makes a missing value come back as ':' instead of '?'. No
    // letters are listed, so "-h" is an unknown option.
    const int id = getopt_long(argc, argv, "+:", kLongOptions, nullptr);
    if (id == -1) break;
    switch (id) {
      case kHelp:
        // Returns at once, so nothing after --help is checked, though a bad option before it still
        // fails.
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
      case kVersion:
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
      case kFullscreen:
        parsed.options.fullscreen = true;
        break;
      case kScale: {
        const std::string_view text = optarg;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that is not part of the number, so the end must
        // be checked too: "4x" would otherwise pass as 4. Empty text and numbers too large for an
        // int come back as errors.
        if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
            value > kMaxScale) {
          return Fail("plonk: bad value for --scale: \"" + std::string(text) +
                      "\" (a whole number from 1 to 8)");
        }
        parsed.options.scale = value;
        break;
      }
      case kRecord:
        if (*optarg == 0) return Fail("plonk: --record needs a file name");
        parsed.options.record = optarg;
        break;
      case kShots:
        if (*optarg == 0) return Fail("plonk: --shots needs a folder");
        parsed.options.shots = optarg;
        break;
      case kNoPause:
        parsed.options.pauseAway = false;
        break;
      case kVolume: {
        const std::string_view text = optarg;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Zero is a real level here, which is why an unset volume is -1.
        if (error != std::errc{} || end != text.data() + text.size() || value < 0 ||
            value > kMaxVolume) {
          return Fail("plonk: bad value for --volume: \"" + std::string(text) +
                      "\" (a whole number from 0 to 100)");
        }
        parsed.options.volume = value;
        break;
      }
      case kConfig:
        if (*optarg == 0) return Fail("plonk: --config needs a file name");
        parsed.options.config = optarg;
        break;
      case kPrintConfig:
        // Parsing goes on, so a --config after this option still counts and a later mistake is
        // still reported.
        parsed.action = ParsedCommandLine::Action::PrintConfig;
        break;
      case kPlay:
        if (*optarg == 0) return Fail("plonk: --play needs a file name");
        parsed.options.play = optarg;
        break;
      case ':':
        return Fail("plonk: " + Typed(argv, before) + " needs a value");
      default: {
        // An unknown option, an ambiguous abbreviation, or a value given to a flag.
        const std::string typed = Typed(argv, before);
        const std::string whole = argv[before] != nullptr ? argv[before] : "";
        // For "--fullscreen=1" the option is known and only the value is wrong, so the message
        // says that.
        if (whole.find('=') != std::string::npos && whole.rfind("--", 0) == 0) {
          for (const option& o : kLongOptions) {
            if (o.name != nullptr && o.has_arg == no_argument &&
                typed == std::string("--") + o.name)
              return Fail("plonk: " + typed + " takes no value");
          }
        }
        // A bare "--" is left out, since its empty prefix would match every option.
        if (typed.rfind("--", 0) == 0 && typed.size() > 2) {
          std::string matches;
          for (const option& o : kLongOptions) {
            if (o.name != nullptr && std::string(o.name).rfind(typed.substr(2), 0) == 0)
              matches += (matches.empty() ? "" : ", ") + std::string("--") + o.name;
          }
          // No option name has a comma, so one in the list means at least two matches: "--s" gives
          // "--scale, --shots".
          if (matches.find(',') != std::string::npos)
            return Fail("plonk: ambiguous option " + typed + " (" + matches + ")");
        }
        return Fail("plonk: unknown option " + typed);
      }
    }
  }
  // A file alone is one to watch (the desktop's "Open with").
  if (optind < argc && parsed.options.play.empty() && *argv[optind] != 0)
    parsed.options.play = argv[optind++];
  // Reached by a second file, a file given along with --play, an empty argument, or an option
  // placed after the file.
  if (optind < argc)
    return Fail("plonk: unexpected argument \"" + std::string(argv[optind]) + "\"");
  return parsed;
}

// Only what was given on the command line replaces a setting; the defaults 0, false, true and -1
// mean not given. The two switches work one way: the line can turn fullscreen on and pausing off,
// but not the reverse.
void ApplyCommandLine(const ProgramOptions& options, Settings& settings) {
  if (options.scale > 0) settings.scale = options.scale;
  if (options.fullscreen) settings.fullscreen = true;
  if (!options.pauseAway) settings.pauseAway = false;
  if (options.volume >= 0) settings.volume = options.volume;
}

}  // namespace plonk

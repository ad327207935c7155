#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "settings/config_settings.hpp"

namespace plonk {

// How the player asked the game to run (plonk's command line).
struct ProgramOptions {
  bool fullscreen = false;
  int scale = 0;       // the window is scale x 320x240; 0: the largest that fits the desktop
  std::string record;  // write a recording of the session here (empty: none)
  std::string shots;   // F12's folder (empty: the pictures folder)
  bool pauseAway = true;
  std::string applicationId;  // the window class the desktop knows the game by
  int volume = -1;            // --volume N, 0 to 100 (-1: the settings' own)
  std::string config;         // --config FILE (empty: the usual place)
  // The settings file's, with the command line applied; where the window's place goes back.
  Settings settings;
  std::filesystem::path configFile;
  std::string play;  // a recording (or any runner script) to watch (empty: play)
};

// What the command line asks for. For Error, message is the one line that names the bad
// option or value.
struct ParsedCommandLine {
  enum class Action { Run, Help, Version, PrintConfig, Error };
  Action action = Action::Run;
  ProgramOptions options;
  std::string message;
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The command line wins over the settings file.
void ApplyCommandLine(const ProgramOptions& options, Settings& settings);

// The text of --help: usage, the keys, the options.
std::string HelpText();
// The line that follows an error's own.
inline constexpr std::string_view kUsageHint =
    "usage: plonk [OPTION]... [FILE]  (plonk --help lists them)";

}  // namespace plonk

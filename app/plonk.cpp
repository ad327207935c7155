// The game in its window. The command line picks the window's size and mode, a recording and
// the screenshots' folder; see plonk --help.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "hosts/sdl/session/options.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "hosts/sdl/settings/config_file.hpp"
#include "hosts/sdl/settings/config_settings.hpp"
#include "os/os.hpp"
#include "platform/platform.hpp"
#include "version.hpp"
#include "window_icon.hpp"

int main(int argc, char** argv) {
  plonk::PrepareStandardStreams();
  plonk::ProgramArguments arguments(argc, argv);
  const plonk::ParsedCommandLine parsed =
      plonk::ParseCommandLine(arguments.Count(), arguments.Values());
  switch (parsed.action) {
    case plonk::ParsedCommandLine::Action::Help:
      std::fputs(plonk::HelpText().c_str(), stdout);
      return 0;
    case plonk::ParsedCommandLine::Action::Version:
      std::printf("plonk %s\n", plonk::kVersion);
      return 0;
    case plonk::ParsedCommandLine::Action::Error:
      std::fprintf(stderr, "%s\n%.*s\n", parsed.message.c_str(),
                   static_cast<int>(plonk::kUsageHint.size()), plonk::kUsageHint.data());
      return 2;
    case plonk::ParsedCommandLine::Action::PrintConfig:
    case plonk::ParsedCommandLine::Action::Run:
      break;
  }
#ifdef SIGPIPE
  // A reader that went away (of the recording, of standard output) fails a write; the game
  // goes on.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  plonk::ProgramOptions options = parsed.options;
  options.applicationId = plonk::kAppId;
  // The settings file never stops the game: what it gets wrong is said, and the default used.
  options.configFile =
      options.config.empty() ? plonk::DefaultConfigPath() : std::filesystem::path(options.config);
  std::vector<std::string> warnings;
  options.settings = plonk::LoadSettings(options.configFile, warnings);
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "%s\n", warning.c_str());
  plonk::ApplyCommandLine(options, options.settings);
  if (parsed.action == plonk::ParsedCommandLine::Action::PrintConfig) {
    std::fputs(plonk::SettingsText(options.settings).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  options.scale = options.settings.scale;
  options.fullscreen = options.settings.fullscreen;
  options.pauseAway = options.settings.pauseAway;
  return plonk::RunSdlProgram(options, plonk::GameIcon(), [](plonk::Platform& platform) {
    plonk::Game game(platform);
    plonk::StartProgram(game);
  });
}

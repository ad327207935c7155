// The game in its window. The command line picks the window's size and mode, a recording and
// the screenshots' folder; see plonk --help.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "hosts/sdl/input/bindings.hpp"
#include "hosts/sdl/session/options.hpp"
#include "hosts/sdl/session/sdl_program.hpp"
#include "os/os.hpp"
#include "os/run_log.hpp"
#include "platform/platform.hpp"
#include "settings/config_file.hpp"
#include "settings/config_settings.hpp"
#include "version.hpp"
#include "window_icon.hpp"

namespace {

// The run's first line in the log: the version and the command line.
std::string RunLine(plonk::ProgramArguments& arguments) {
  std::string line = std::string("plonk ") + plonk::kVersion + ":";
  for (int i = 0; i < arguments.Count(); ++i)
    line += std::string(" ") + arguments.Values()[i];
  return line;
}

// What the run said on standard error, less the settings' warnings that a box showed already.
std::string FailureText(const std::vector<std::string>& shown) {
  std::string text;
  const std::string said = plonk::RunMessages();
  for (std::size_t at = 0; at < said.size();) {
    std::size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    const std::string line = said.substr(at, end - at);
    if (!line.empty() && std::find(shown.begin(), shown.end(), line) == shown.end())
      text += line + "\n";
    at = end + 1;
  }
  return text;
}

// A run that failed, told in a box when nobody reads standard error (a window program started
// from Explorer, a shortcut or "Open with"), as the log tells it.
int Finish(int status, const std::vector<std::string>& shown) {
  if (status != 0 && !plonk::StandardErrorSeen()) {
    plonk::StopRunLog();
    const std::string text = FailureText(shown);
    if (!text.empty()) plonk::ShowMessageBox(text, true);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  plonk::PrepareStandardStreams();
  plonk::ProgramArguments arguments(argc, argv);
  plonk::StartRunLog(RunLine(arguments));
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
      return Finish(2, {});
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
      options.config.empty() ? plonk::DefaultConfigPath() : plonk::PathOfUtf8(options.config);
  std::vector<std::string> warnings;
  options.settings = plonk::LoadSettings(options.configFile, plonk::SdlControlNames(), warnings);
  std::string warned;
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "%s\n", warning.c_str());
    warned += warning + "\n";
  }
  // Shown once, before the game starts, to a player who would not see them otherwise.
  if (!warned.empty() && !plonk::StandardErrorSeen() &&
      parsed.action == plonk::ParsedCommandLine::Action::Run)
    plonk::ShowMessageBox(warned, false);
  plonk::ApplyCommandLine(options, options.settings);
  if (parsed.action == plonk::ParsedCommandLine::Action::PrintConfig) {
    std::fputs(plonk::SettingsText(options.settings, plonk::SdlControlNames()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  options.scale = options.settings.scale;
  options.fullscreen = options.settings.fullscreen;
  options.pauseAway = options.settings.pauseAway;
  const int status =
      plonk::RunSdlProgram(options, plonk::GameIcon(), [](plonk::Platform& platform) {
        plonk::Game game(platform);
        plonk::StartProgram(game);
      });
  return Finish(status, warnings);
}

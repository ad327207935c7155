// plonk-replay SCRIPT OUTDIR: runs the game on a virtual clock as the script says and writes
// what a player would have seen and heard into OUTDIR.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "media/output_file.hpp"
#include "os/os.hpp"
#include "recording/recording_format.hpp"
#include "replay/runner.hpp"
#include "replay/videos.hpp"
#include "script/script.hpp"
#include "version.hpp"

namespace {

constexpr int kBadUse = 2;
constexpr int kOutputFailed = 1;

using plonk::Complain;

// The whole script, as bytes; "-" is standard input.
std::optional<std::string> ReadScript(const std::string& name) {
  std::FILE* file = name == "-" ? stdin : plonk::OpenFile(plonk::PathOfUtf8(name), "rb");
  if (file == nullptr) {
    Complain("cannot read script " + name + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (file != stdin) std::fclose(file);
  if (failed) {
    Complain("cannot read script " + name + ": " + std::strerror(error));
    return std::nullopt;
  }
  return text;
}

bool MakeOutDir(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error && std::filesystem::is_directory(dir, error)) return true;
  Complain("cannot create output directory " + plonk::Utf8OfPath(dir) + ": " +
           (error ? error.message() : "it is not a directory"));
  return false;
}

constexpr char kUsageHint[] = "usage: plonk-replay SCRIPT OUTDIR (see plonk-replay --help)";

constexpr char kHelp[] =
    "usage: plonk-replay SCRIPT OUTDIR    (the script language and the outputs: docs/replay.md)\n"
    "\n"
    "Runs the game on a virtual clock, with no window and no sound device, driven by the key\n"
    "presses of SCRIPT (a file, or - for standard input), and writes what a player would have\n"
    "seen and heard into OUTDIR, which is created if missing: NAME.png screenshots, NAME.json\n"
    "states, NAME.gif films, NAME.mp4 videos, tones.txt and, with a sound line, sound.wav.\n"
    "The last line on standard output says how the run ended.\n"
    "\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "  --           end of options (for a SCRIPT whose name starts with -)\n"
    "\n"
    "Exit status: 0 the run ended; 1 an output could not be written; 2 a bad command line or\n"
    "script (nothing is run); 3 the game stopped on an error of the platform services.\n"
    "See also plonk-replay(6).\n";

// What the command line asks for: the two operands, or a text to print and leave.
struct CommandLine {
  std::vector<std::string> operands;
  bool help = false;
  bool version = false;
};

// Options anywhere before "--"; a lone "-" is standard input, not an option. The first unknown
// option is the one named; it wins over --help so that a typo is never silently ignored.
std::optional<CommandLine> ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options || arg == "-" || arg.empty() || arg.front() != '-') {
      line.operands.emplace_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else {
      Complain("unknown option \"" + std::string(arg) + "\"; " + kUsageHint);
      return std::nullopt;
    }
  }
  return line;
}

// --help, --version and a run's last line: a text on standard output that must arrive.
int Print(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  Complain("cannot write to standard output");
  return kOutputFailed;
}

int Run(int argc, char** argv) {
  const auto line = ReadCommandLine(argc, argv);
  if (!line) return kBadUse;
  if (line->help) return Print(kHelp);
  if (line->version) return Print(std::string("plonk-replay ") + plonk::kVersion + "\n");
  if (line->operands.size() != 2) {
    Complain("expected SCRIPT and OUTDIR, got " + std::to_string(line->operands.size()) +
             (line->operands.size() == 1 ? " argument; " : " arguments; ") + kUsageHint);
    return kBadUse;
  }
  const std::string& scriptName = line->operands[0];
  const auto text = ReadScript(scriptName);
  if (!text) return kBadUse;
  // A recording saved again by an editor is still one.
  const plonk::ReadableText readable = plonk::WholeLines(plonk::WithoutByteOrderMark(*text));
  plonk::Script script;
  try {
    script = plonk::ParseScript(readable.text);
    plonk::CheckVideos(script);
    plonk::CheckRunLimits(script);  // before anything is written
  } catch (const plonk::ScriptError& error) {
    Complain(error.what());
    return kBadUse;
  }
  const std::filesystem::path outDir = plonk::PathOfUtf8(line->operands[1]);
  if (!MakeOutDir(outDir)) return kBadUse;
  if (readable.cutLine != 0) {
    Complain("the recording ends early, at line " + std::to_string(readable.cutLine) +
             ": replayed up to its last whole line");
  }

  const plonk::ReplayResult result = plonk::RunReplay(script, outDir);
  // A summary that never arrived is a run nobody can read; the files in OUTDIR stay.
  if (Print(plonk::Summary(result) + "\n") != 0) return kOutputFailed;
  return plonk::ExitStatus(result);
}

}  // namespace

int main(int argc, char** argv) {
  plonk::PrepareStandardStreams();
  plonk::SetProgramName("plonk-replay");
  plonk::ProgramArguments arguments(argc, argv);
  try {
    return Run(arguments.Count(), arguments.Values());
  } catch (const plonk::OutputError& error) {
    Complain(error.what());
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
  } catch (const std::exception& error) {
    Complain(std::string("internal error: ") + error.what());
  }
  return kOutputFailed;
}

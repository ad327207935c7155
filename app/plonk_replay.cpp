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
#include <system_error>

#include "media/output_file.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace {

constexpr int kBadUse = 2;
constexpr int kOutputFailed = 1;

void Complain(const std::string& message) {
  std::cerr << "plonk-replay: " << message << std::endl;
}

// The whole script, as bytes; "-" is standard input.
std::optional<std::string> ReadScript(const std::string& name) {
  std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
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
  Complain("cannot create output directory " + dir.string() + ": " +
           (error ? error.message() : "it is not a directory"));
  return false;
}

int Run(int argc, char** argv) {
  if (argc != 3) {
    Complain("usage: plonk-replay SCRIPT OUTDIR");
    return kBadUse;
  }
  const auto text = ReadScript(argv[1]);
  if (!text) return kBadUse;
  plonk::Script script;
  try {
    script = plonk::ParseScript(*text);
  } catch (const plonk::ScriptError& error) {
    Complain(error.what());
    return kBadUse;
  }
  const std::filesystem::path outDir = argv[2];
  if (!MakeOutDir(outDir)) return kBadUse;

  const plonk::ReplayResult result = plonk::RunReplay(script, outDir);
  std::cout << plonk::Summary(result) << std::endl;
  return plonk::ExitStatus(result);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const plonk::OutputError& error) {
    Complain(error.what());
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
  } catch (const std::exception& error) {
    Complain(std::string("internal error: ") + error.what());
  }
  return kOutputFailed;
}

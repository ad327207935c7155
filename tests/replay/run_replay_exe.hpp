#pragma once

// The built plonk-replay run as a user runs it, through the shell, for the command-line tests.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plonk {

struct ReplayOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The text as one word for the shell.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs plonk-replay with args, standard input from input, standard output into stdoutTo (by
// default a file in scratch) and standard error into scratch.
inline ReplayOutcome RunReplayExe(const std::vector<std::string>& args, const std::string& input,
                                  const std::filesystem::path& scratch,
                                  const std::string& stdoutTo = "") {
  // Appended piece by piece: GCC 12 warns falsely about "literal" + string at -O3.
  std::string command = Quoted(PLONK_REPLAY_EXE);
  const auto add = [&command](const char* before, const std::string& word) {
    command += before;
    command += Quoted(word);
  };
  for (const std::string& arg : args)
    add(" ", arg);
  add(" <", input);
  add(" >", stdoutTo.empty() ? (scratch / "stdout").string() : stdoutTo);
  add(" 2>", (scratch / "stderr").string());
  const int raw = std::system(command.c_str());
  ReplayOutcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = Slurp(scratch / "stdout");
  outcome.err = Slurp(scratch / "stderr");
  std::filesystem::remove(scratch / "stdout");
  return outcome;
}

}  // namespace plonk

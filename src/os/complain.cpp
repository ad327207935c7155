#include <cstdio>
#include <string>

#include "os/os.hpp"

namespace plonk {

namespace {

std::string& ProgramName() {
  static std::string name = "plonk";
  return name;
}

}  // namespace

void SetProgramName(std::string_view name) {
  ProgramName() = name;
}

void Complain(std::string_view message) {
  // One write: the line is never split by another thread's.
  const std::string line = ProgramName() + ": " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace plonk

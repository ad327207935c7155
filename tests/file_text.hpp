#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace plonk {

// A file's whole text as the tests read it back (text mode; empty when it cannot be read).
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace plonk

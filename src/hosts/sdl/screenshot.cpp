/*
 * Finds a folder for screenshots, checks that files can be made there, and saves pictures as PNG
 * files named by local time. PrepareShotsFolder belongs before the first SaveShot, which does not
 * create the folder. Both describe a failure in error and return false or nothing.
 */
#include "hosts/sdl/screenshot.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "media/png_writer.hpp"

namespace plonk {

std::filesystem::path PicturesFolder() {
  if (std::FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char line[4096];
    std::string folder;
    if (std::fgets(line, sizeof line, pipe) != nullptr) folder = line;
    // popen succeeds even when the command does not exist; the shell's exit status tells, and HOME
    // is tried next.
    const int status = pclose(pipe);
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
      folder.pop_back();
    if (status == 0 && !folder.empty()) return folder;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) return home;
  return ".";
}

std::string ShotFileName(const std::tm& local, int n) {
  char name[64];
  std::snprintf(name, sizeof name, "plonk-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string text = name;
  // The first shot of a second carries no number; later ones end in -2, -3 and so on.
  if (n >= 2) {
    text += '-';
    text += std::to_string(n);
  }
  text += ".png";
  return text;
}

bool PrepareShotsFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (!failed && !std::filesystem::is_directory(folder, failed))
    failed = std::make_error_code(std::errc::not_a_directory);
  // Making a file in a folder takes both write and search permission.
  if (!failed && ::access(folder.c_str(), W_OK | X_OK) != 0)
    failed = std::error_code(errno, std::generic_category());
  if (!failed) return true;
  error = "cannot keep screenshots in " + folder.string() + ": " + failed.message();
  return false;
}

std::optional<std::filesystem::path> SaveShot(const std::filesystem::path& folder,
                                              const Screen::Pixels& pixels, std::time_t when,
                                              std::string& error) {
  std::vector<std::uint8_t> png;
  try {
    png = EncodePng(pixels);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  std::tm local{};
  localtime_r(&when, &local);
  for (int n = 1; n < 1000; ++n) {
    const std::filesystem::path path = folder / ShotFileName(local, n);
    // Created only if it is not there: an earlier shot is never replaced.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) {
      // Only a name already taken moves on to the next number, up to 999; other errors would
      // recur.
      if (errno == EEXIST) continue;
      error = "cannot save a screenshot in " + folder.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first. The
    // partial file is then removed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      error = "cannot write the screenshot " + path.string() + ": " + std::strerror(errno);
      std::remove(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  error = "cannot save a screenshot in " + folder.string() + ": too many for one second";
  return std::nullopt;
}

}  // namespace plonk

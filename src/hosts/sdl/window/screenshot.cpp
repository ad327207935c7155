/*
 * Names, encodes and writes screenshots. PrepareShotsFolder checks the folder beforehand; SaveShot
 * encodes the picture in memory, then tries the names from ShotFileName until one can be created.
 * Failures come back as text in error.
 */
#include "hosts/sdl/window/screenshot.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "media/png_writer.hpp"
#include "os/os.hpp"

namespace plonk {

std::string ShotFileName(const std::tm& local, int n) {
  char name[64];
  std::snprintf(name, sizeof name, "plonk-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string text = name;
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
  // Catches a path that names something other than a folder. Each check runs only while failed is
  // clear, so the first reason is the one reported.
  if (!failed && !std::filesystem::is_directory(folder, failed))
    failed = std::make_error_code(std::errc::not_a_directory);
  if (!failed && !CanWriteIn(folder)) failed = std::error_code(errno, std::generic_category());
  if (!failed) return true;
  error = "cannot keep screenshots in " + Utf8OfPath(folder) + ": " + failed.message();
  return false;
}

std::optional<std::filesystem::path> SaveShot(const std::filesystem::path& folder,
                                              const Screen::Pixels& pixels, std::time_t when,
                                              std::string& error) {
  std::vector<std::uint8_t> png;
  try {
    // Encoded before any file is created, so a failure here leaves nothing on disk.
    png = EncodePng(pixels);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  std::tm local{};
  localtime_r(&when, &local);
  // The time stays fixed, so only n changes the name: 1 gives no suffix, 2 gives -2, up to -999.
  // Only a name already taken moves on to the next; another error ends the search.
  for (int n = 1; n < 1000; ++n) {
    const std::filesystem::path path = folder / ShotFileName(local, n);
    // Created only if it is not there: an earlier shot is never replaced.
    std::FILE* file = OpenFile(path, "wbx");
    if (file == nullptr) {
      if (errno == EEXIST) continue;
      error = "cannot save a screenshot in " + Utf8OfPath(folder) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closing flushes buffered bytes, so a full disk may show up only here. The file is closed
    // even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      // The message is built before the partial file is removed, as the removal could change
      // errno.
      error = "cannot write the screenshot " + Utf8OfPath(path) + ": " + std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      return std::nullopt;
    }
    return path;
  }
  error = "cannot save a screenshot in " + Utf8OfPath(folder) + ": too many for one second";
  return std::nullopt;
}

}  // namespace plonk

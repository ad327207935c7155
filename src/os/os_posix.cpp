#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/os.hpp"

namespace plonk {

ProgramArguments::ProgramArguments(int argc, char** argv) : pointers_(argv, argv + argc) {
  pointers_.push_back(nullptr);
}

void PrepareStandardStreams() {}

void OnStopRequest(void (*)()) {}

std::filesystem::path PathOfUtf8(std::string_view text) {
  return std::filesystem::path(text);
}

std::string Utf8OfPath(const std::filesystem::path& path) {
  return path.string();
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

int CreateFileDescriptor(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

std::FILE* OpenToReplace(const std::filesystem::path& path, bool& created) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool EmptyFile(std::FILE* file) {
  return ::ftruncate(::fileno(file), 0) == 0;
}

bool SyncFile(std::FILE* file) {
  return ::fsync(::fileno(file)) == 0;
}

std::filesystem::path PicturesFolder() {
  if (std::FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char line[4096];
    std::string folder;
    if (std::fgets(line, sizeof line, pipe) != nullptr) folder = line;
    const int status = pclose(pipe);
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
      folder.pop_back();
    if (status == 0 && !folder.empty()) return folder;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) return home;
  return ".";
}

}  // namespace plonk

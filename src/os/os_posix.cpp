#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/os.hpp"
#include "os/run_log.hpp"

namespace plonk {

ProgramArguments::ProgramArguments(int argc, char** argv) : pointers_(argv, argv + argc) {
  pointers_.push_back(nullptr);
}

void PrepareStandardStreams() {}

void OnStopRequest(void (*)(int)) {}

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

int OpenToReplace(const std::filesystem::path& path, bool& created, bool& regular) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = -1;
  }
  regular = fd >= 0 && S_ISREG(info.st_mode);
  return fd;
}

long WriteSome(int fd, std::string_view data) {
  ssize_t written;
  do {
    written = ::write(fd, data.data(), data.size());
  } while (written < 0 && errno == EINTR);
  return static_cast<long>(written);
}

bool CutFile(int fd, std::uint64_t size) {
  const auto at = static_cast<off_t>(size);
  return ::ftruncate(fd, at) == 0 && ::lseek(fd, at, SEEK_SET) == at;
}

bool SyncFile(int fd) {
  return ::fsync(fd) == 0;
}

bool CloseFile(int fd) {
  return ::close(fd) == 0 || errno == EINTR;
}

bool CanWriteIn(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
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

// Standard error is all there is: a terminal, a file, a pipe, or the desktop's own log.
void StartRunLog(std::string_view) {}
void StopRunLog() {}
std::string RunMessages() {
  return {};
}
bool StandardErrorSeen() {
  return true;
}
void ShowMessageBox(std::string_view, bool) {}

std::optional<DisplayAdapter> Direct3DAdapter() {
  return std::nullopt;
}

}  // namespace plonk

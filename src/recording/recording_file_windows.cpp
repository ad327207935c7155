// The recording's file on Windows, through the os layer: the same rules as on POSIX, except
// that a pipe is written with blocking writes (Windows' C library has no non-blocking pipes)
// and no signal stands in for a closed one (the write fails).
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "os/os.hpp"
#include "recording/recording_file.hpp"

namespace plonk {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace

bool RecordingFile::Open(const std::string& path, std::string& error) {
  // Nothing is emptied here: a regular file is emptied once the game has started.
  const int fd = OpenToReplace(PathOfUtf8(path), created_, regular_);
  if (fd < 0) {
    error = Reason(errno);
    created_ = false;
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

long RecordingFile::Write(std::string_view data, const std::atomic<bool>&, std::string& error) {
  const long written = WriteSome(fd_, data);
  if (written > 0 || (written == 0 && data.empty())) return written;
  error = written == 0 ? "the file takes nothing more" : Reason(errno);
  return -1;
}

bool RecordingFile::Truncate(std::uint64_t size, std::string& error) {
  if (!regular_ || CutFile(fd_, size)) return true;
  error = Reason(errno);
  return false;
}

bool RecordingFile::Sync(std::string& error) {
  if (!regular_ || SyncFile(fd_)) return true;
  error = Reason(errno);
  return false;
}

bool RecordingFile::Close(std::string& error) {
  if (fd_ < 0) return true;
  if (CloseFile(std::exchange(fd_, -1))) return true;
  error = Reason(errno);
  return false;
}

void RecordingFile::RemoveIfCreated() {
  std::error_code ignored;
  if (created_ && !path_.empty()) std::filesystem::remove(PathOfUtf8(path_), ignored);
  created_ = false;
}

void RecordingFile::PrepareWriterThread() {}

}  // namespace plonk

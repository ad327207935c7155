#include "recording/recording_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace plonk {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// How long one wait for a pipe lasts before the stop is looked at again.
constexpr int kPollMillis = 100;

}  // namespace

bool RecordingFile::Open(const std::string& path, std::string& error) {
  // No O_TRUNC: a pipe or a terminal cannot be emptied, and a regular file is emptied only
  // once the game has started, so that a game that never starts leaves an earlier recording.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created_ = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    error = Reason(errno);
    if (fd >= 0) ::close(fd);
    if (created_) ::unlink(path.c_str());
    created_ = false;
    return false;
  }
  regular_ = S_ISREG(info.st_mode);
  // A recording into standard output (/dev/stdout) has it to itself: what plonk would print
  // there (a screenshot's name) goes to standard error, and cannot land in the recording.
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev && out.st_ino == info.st_ino) {
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  // A pipe whose reader stops reading must not hold the writer beyond a stop. The open file
  // description is ours alone (opened by name), so the flag reaches nobody else.
  if (!regular_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  return true;
}

long RecordingFile::Write(std::string_view data, const std::atomic<bool>& stop,
                          std::string& error) {
  for (;;) {
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written >= 0) {
      if (written > 0 || data.empty()) return static_cast<long>(written);
      error = "the file takes nothing more";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = Reason(errno);
      return -1;
    }
    pollfd ready{fd_, POLLOUT, 0};
    while (!stop.load()) {
      const int got = ::poll(&ready, 1, kPollMillis);
      if (got > 0 || (got < 0 && errno != EINTR)) break;
    }
    if (stop.load()) {
      error.clear();
      return -1;
    }
  }
}

bool RecordingFile::Truncate(std::uint64_t size, std::string& error) {
  if (!regular_) return true;
  const auto at = static_cast<off_t>(size);
  if (::ftruncate(fd_, at) != 0 || ::lseek(fd_, at, SEEK_SET) != at) {
    error = Reason(errno);
    return false;
  }
  return true;
}

bool RecordingFile::Sync(std::string& error) {
  if (!regular_ || ::fdatasync(fd_) == 0) return true;
  error = Reason(errno);
  return false;
}

bool RecordingFile::Close(std::string& error) {
  if (fd_ < 0) return true;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) == 0 || errno == EINTR) return true;
  error = Reason(errno);
  return false;
}

void RecordingFile::RemoveIfCreated() {
  if (created_ && !path_.empty()) ::unlink(path_.c_str());
  created_ = false;
}

void RecordingFile::PrepareWriterThread() {
  // Both signals are sent to the thread whose write caused them; blocked there, the write
  // fails with EPIPE (the reader went) or EFBIG (past the file size limit) instead.
  sigset_t writeSignals;
  sigemptyset(&writeSignals);
  sigaddset(&writeSignals, SIGPIPE);
  sigaddset(&writeSignals, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &writeSignals, nullptr);
}

}  // namespace plonk

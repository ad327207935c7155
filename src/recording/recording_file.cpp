// The recording's file, through the os layer on every system: what differs (non-blocking
// pipes, the lock, the signals of a closed pipe) is there.
#include "recording/recording_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "os/os.hpp"

namespace plonk {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// How long one wait for a pipe lasts before the stop is looked at again.
constexpr int kPollMillis = 100;
// A write that a pipe found ready takes at once (a pipe has room for at least this much then).
constexpr std::size_t kPipeChunk = 4096;

}  // namespace

RecordingFile::~RecordingFile() {
  std::string ignored;
  Close(ignored);
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      regular_(other.regular_),
      created_(std::exchange(other.created_, false)),
      kept_(other.kept_),
      path_(std::move(other.path_)) {}

bool RecordingFile::Open(const std::string& path, std::string& error) {
  // Nothing is emptied here: a regular file is emptied once the game has started, so that a
  // game that never starts leaves an earlier recording.
  OpenedFile opened;
  const int fd = OpenToReplace(PathOfUtf8(path), opened);
  if (fd < 0) {
    error = "cannot write the recording " + path + ": " +
            (errno == ENXIO ? "no one is reading FIFO" : Reason(errno));
    return false;
  }
  // Held for the session: another plonk recording into the same file is refused, not mixed in.
  if (opened.regular && !LockForWriting(fd)) {
    const int why = errno;
    std::string ignored;
    fd_ = fd;
    Close(ignored);
    error =
        "cannot write the recording " + path + ": " +
        (why == EWOULDBLOCK || why == EAGAIN ? "another plonk is recording into it" : Reason(why));
    return false;
  }
  // A recording into standard output has it to itself: what plonk would print there (a
  // screenshot's name) goes to standard error, and cannot land in the recording.
  if (opened.standardOutput) StandardOutputToError();
  fd_ = fd;
  regular_ = opened.regular;
  created_ = opened.created;
  kept_ = opened.standardOutput;
  path_ = path;
  return true;
}

long RecordingFile::Write(std::string_view data, const std::atomic<bool>& stop,
                          std::string& error) {
  for (;;) {
    if (!regular_) {
      // A pipe whose reader stops reading must not hold the writer beyond a stop.
      while (!stop.load() && !WaitWritable(fd_, kPollMillis)) {
      }
      if (stop.load()) {
        error.clear();
        return -1;
      }
    }
    const std::string_view part = regular_ ? data : data.substr(0, kPipeChunk);
    const long written = WriteSome(fd_, part);
    if (written >= 0) {
      if (written > 0 || data.empty()) return written;
      error = "the file takes nothing more";
      return -1;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = Reason(errno);
      return -1;
    }
  }
}

bool RecordingFile::Truncate(std::uint64_t size, std::string& error) {
  // Standard output's file is someone else's too: it is only added to.
  if (!regular_ || kept_ || CutFile(fd_, size)) return true;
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

void RecordingFile::PrepareWriterThread() {
  PrepareWritingThread();
}

}  // namespace plonk

#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace plonk {

// The file a recording goes to, and the little the writer asks of it; every call of the
// operating system's is behind this class, through the os layer. A regular file is locked
// for the session, emptied when the game starts, cut back to its last whole line when a write
// fails and synced to the disk; standard output is only added to (">> log" keeps the log); a
// pipe, a FIFO or a terminal is only written, and never makes its writer wait past a stop.
class RecordingFile {
 public:
  RecordingFile() = default;
  ~RecordingFile();
  RecordingFile(RecordingFile&& other) noexcept;
  RecordingFile& operator=(RecordingFile&&) = delete;
  RecordingFile(const RecordingFile&) = delete;

  // Opens path for writing, creating it when missing but emptying nothing; false with the
  // message ("cannot write the recording PATH: ..."): the system's reason, a FIFO no one reads,
  // a file another plonk records into. When path is standard output ("-", "/dev/stdout"), it
  // is written through descriptor 1, and the process's standard output goes to standard error
  // from then on.
  bool Open(const std::string& path, std::string& error);
  bool Regular() const { return regular_; }

  // Writes a first part of data: the bytes written, or -1 with the reason. A pipe that takes
  // nothing is waited for until stop is set (-1 with no reason then).
  long Write(std::string_view data, const std::atomic<bool>& stop, std::string& error);
  // A regular file is cut to size bytes (its write position stays at size); others are left.
  bool Truncate(std::uint64_t size, std::string& error);
  // A regular file's data goes to the disk; others have nothing to sync.
  bool Sync(std::string& error);
  bool Close(std::string& error);
  // Removes the file again if Open made it.
  void RemoveIfCreated();

  // For the thread that writes: a pipe closed under it, or a file grown past the size limit,
  // fails the write instead of ending the process.
  static void PrepareWriterThread();

 private:
  int fd_ = -1;
  bool regular_ = false;
  bool created_ = false;
  bool kept_ = false;  // standard output: never emptied or cut
  std::string path_;
};

}  // namespace plonk

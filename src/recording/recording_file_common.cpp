// What the recording's file does the same on every system; the calls of the system's are in
// recording_file.cpp (POSIX) and recording_file_windows.cpp.
#include <string>
#include <utility>

#include "recording/recording_file.hpp"

namespace plonk {

RecordingFile::~RecordingFile() {
  std::string ignored;
  Close(ignored);
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      regular_(other.regular_),
      created_(std::exchange(other.created_, false)),
      path_(std::move(other.path_)) {}

}  // namespace plonk

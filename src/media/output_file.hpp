#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plonk {

// An output of the runner could not be written; the message names the file and the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most the runner writes to a file whose size only the run tells (tones.txt, a film): 4 GiB,
// a WAV file's own bound, so that no run fills a disk.
inline constexpr std::uint64_t kMostFileBytes = std::uint64_t{4} << 30;

// A file written from the start, created or replaced. Every failure throws OutputError, and so
// does a write that would take it past limit bytes (the file keeps what came before it); Close
// must be called for the file to count as written.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path,
                      std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);
  void Close();

 private:
  [[noreturn]] void Fail(const char* doing);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

// The whole file in one go.
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);

}  // namespace plonk

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "media/output_file.hpp"
#include "platform/speaker.hpp"

namespace plonk {

// tones.txt, one line per queued tone ("queued start length frequency"), written as the tones
// come: a run of any length holds none of them. Lines gather in a block of their own and go to
// the file a block at a time, since a whole game queues a tone every few hundred instructions.
class ToneLog {
 public:
  explicit ToneLog(const std::filesystem::path& path);
  ~ToneLog();  // writes what is gathered, as far as it can; Close says whether it could
  ToneLog(const ToneLog&) = delete;
  ToneLog& operator=(const ToneLog&) = delete;

  void Add(const ToneRecord& tone);
  // Writes the rest and closes the file; throws OutputError if it cannot.
  void Close();

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  static constexpr std::size_t kLongestLine = 4 * 21;  // four 64-bit numbers and their blanks

  void Flush();

  OutputFile file_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace plonk

/*
 * Writes a file through C stdio, turning failures into exceptions that name the path. Text goes
 * through the byte overload, so one check guards the limit. Bytes may sit in stdio's buffer until
 * Close, whose fclose result tells whether the last of them got out.
 */
#include "media/output_file.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "os/os.hpp"

namespace plonk {
namespace {

std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  // A limit of 4 << 30 reads "4 GiB", one of 1000 reads "1000 bytes".
  if (bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path path, std::uint64_t limit)
    : path_(std::move(path)), limit_(limit) {
  file_ = OpenFile(path_, "wb");
  if (file_ == nullptr) Fail("cannot create");
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // written_ never exceeds limit_, so this subtraction cannot wrap, while a sum could near the
  // default limit.
  if (bytes.size() > limit_ - written_) {
    throw OutputError("cannot write " + Utf8OfPath(path_) + ": it would pass " + SizeText(limit_) +
                      ", the most the runner writes to one file");
  }
  written_ += bytes.size();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("cannot write");
}

void OutputFile::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  // Cleared first, so the destructor does not close it again when Fail throws.
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail("cannot write");
}

void OutputFile::Fail(const char* doing) {
  // Saved before the string building below, which may change errno.
  const int error = errno;
  throw OutputError(std::string(doing) + " " + Utf8OfPath(path_) + ": " + std::strerror(error));
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Close();
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  OutputFile file(path);
  file.Write(text);
  file.Close();
}

}  // namespace plonk

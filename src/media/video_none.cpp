// A build without FFmpeg's libraries (the Windows build, or one made where they were missing):
// the runner refuses video lines with the reason, and nothing here is ever written.
#include "media/output_file.hpp"
#include "media/video_writer.hpp"
#include "os/os.hpp"

namespace plonk {
namespace {

#ifdef _WIN32
constexpr const char* kNoVideo = "clips need the Linux build";
#else
constexpr const char* kNoVideo = "this build has no video (FFmpeg's libraries were missing)";
#endif

}  // namespace

bool VideoBuiltIn() {
  return false;
}

std::optional<std::string> VideoUnavailable() {
  return kNoVideo;
}

struct VideoWriter::Impl {};

VideoWriter::VideoWriter(std::filesystem::path path) {
  throw OutputError("cannot create " + Utf8OfPath(path) + ": " + kNoVideo);
}
VideoWriter::~VideoWriter() = default;
void VideoWriter::AddFrame(const Screen::Pixels&) {}
void VideoWriter::RepeatFrame(std::int64_t) {}
void VideoWriter::AddSound(std::span<const float>) {}
void VideoWriter::Close() {}

}  // namespace plonk

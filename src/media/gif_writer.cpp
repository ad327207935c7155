#include "media/gif_writer.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "media/file_palette.hpp"
#include "media/output_file.hpp"
#include "os/os.hpp"

namespace plonk {
namespace {

constexpr int kWidth = Screen::kWidth;
constexpr int kHeight = Screen::kHeight;

bool RowsDiffer(const std::uint8_t* a, const std::uint8_t* b) {
  return std::memcmp(a, b, kWidth) != 0;
}

std::uint64_t Word(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The first x below limit where the rows differ, or limit; eight pixels at a time.
int FirstDiff(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  int x = 0;
  while (x + 8 <= limit && Word(a + x) == Word(b + x))
    x += 8;
  while (x < limit && a[x] == b[x])
    ++x;
  return x;
}

// The last x above floor where the rows differ, or floor.
int LastDiff(const std::uint8_t* a, const std::uint8_t* b, int floor) {
  int x = kWidth;  // one past the pixel to look at next
  while (x - 8 > floor && Word(a + x - 8) == Word(b + x - 8))
    x -= 8;
  while (x - 1 > floor && a[x - 1] == b[x - 1])
    --x;
  return x - 1;
}

}  // namespace

Rect ChangedRect(const Screen::Pixels& before, const Screen::Pixels& after) {
  const auto row = [&](const Screen::Pixels& pixels, int y) { return pixels.data() + y * kWidth; };
  int top = 0;
  while (top < kHeight && !RowsDiffer(row(before, top), row(after, top)))
    ++top;
  if (top == kHeight) return {};
  int bottom = kHeight - 1;
  while (!RowsDiffer(row(before, bottom), row(after, bottom)))
    --bottom;
  int left = kWidth;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    left = FirstDiff(row(before, y), row(after, y), left);
    right = LastDiff(row(before, y), row(after, y), right);
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

GifWriter::GifWriter(std::filesystem::path path, int frameHundredths, std::uint64_t limit)
    : path_(std::move(path)),
      file_(path_, limit),
      frameHundredths_(std::clamp(frameHundredths, 1, kMaxDelay)),
      pending_(std::make_unique<Screen::Pixels>()) {
  int error = 0;
  gif_.reset(EGifOpen(this, &GifWriter::Put, &error));
  if (gif_ == nullptr) {
    throw OutputError("cannot create " + Utf8OfPath(path_) + ": " + GifErrorString(error));
  }
  EGifSetGifVersion(gif_.get(), true);

  std::array<GifColorType, 256> colours{};
  const auto& palette = FilePalette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  }
  const ColorMapObject map{256, 8, false, colours.data()};  // copied by the library
  Check(EGifPutScreenDesc(gif_.get(), kWidth, kHeight, 8, 0, &map));

  // Loop for ever: the application extension that every viewer reads for it, count 0.
  static constexpr char kNetscape[] = "NETSCAPE2.0";
  static constexpr GifByteType kLoopForever[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(gif_.get(), 11, kNetscape));
  Check(EGifPutExtensionBlock(gif_.get(), sizeof kLoopForever, kLoopForever));
  Check(EGifPutExtensionTrailer(gif_.get()));
}

GifWriter::~GifWriter() = default;

void GifWriter::GifCloser::operator()(GifFileType* gif) const {
  EGifCloseFile(gif, nullptr);  // a file not closed by Close is given up: no error to tell
}

int GifWriter::Put(GifFileType* gif, const unsigned char* bytes, int length) {
  auto& writer = *static_cast<GifWriter*>(gif->UserData);
  if (writer.writeError_ || length < 0) return 0;
  try {
    writer.file_.Write(std::span(bytes, static_cast<std::size_t>(length)));
  } catch (...) {
    // Nothing may unwind through giflib: the error waits until it returns.
    writer.writeError_ = std::current_exception();
    return 0;
  }
  return length;
}

void GifWriter::AddFrame(const Screen::Pixels& pixels) {
  Rect changed{0, 0, kWidth, kHeight};  // the first frame is the whole screen
  if (pendingFrames_ > 0) {
    changed = ChangedRect(*pending_, pixels);
    if (changed.Empty()) {
      ++pendingFrames_;
      return;
    }
    WritePending();
  }
  *pending_ = pixels;
  pendingRect_ = changed;
  pendingFrames_ = 1;
}

void GifWriter::RepeatFrame(std::int64_t count) {
  if (count <= 0 || pendingFrames_ == 0) return;
  pendingFrames_ += count;
}

void GifWriter::Close() {
  if (gif_ == nullptr) return;
  if (pendingFrames_ > 0) WritePending();
  int error = 0;
  if (EGifCloseFile(gif_.release(), &error) == GIF_ERROR) Fail(error);
  file_.Close();
}

void GifWriter::WritePending() {
  // A still longer than one GIF frame's delay goes on as one unchanged pixel per extra frame,
  // each delay a whole number of frames.
  const std::int64_t perGifFrame = kMaxDelay / frameHundredths_;
  std::int64_t left = pendingFrames_;
  const std::int64_t first = std::min(left, perGifFrame);
  WriteImage(pendingRect_, first * frameHundredths_);
  left -= first;
  while (left > 0) {
    const std::int64_t next = std::min(left, perGifFrame);
    WriteImage({0, 0, 1, 1}, next * frameHundredths_);
    left -= next;
  }
  pendingFrames_ = 0;
}

void GifWriter::WriteImage(const Rect& rect, std::int64_t hundredths) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(hundredths);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  Check(EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  Check(EGifPutImageDesc(gif_.get(), rect.left, rect.top, rect.width, rect.height, false, nullptr));
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    Check(EGifPutLine(gif_.get(), pending_->data() + y * kWidth + rect.left, rect.width));
  }
}

void GifWriter::Check(int result) {
  if (result == GIF_ERROR) Fail(gif_->Error);
}

void GifWriter::Fail(int error) {
  // A write the file refused (the system's reason, or its limit) is the OutputFile's own error.
  if (writeError_) std::rethrow_exception(writeError_);
  throw OutputError("cannot write " + Utf8OfPath(path_) + ": " + GifErrorString(error));
}

}  // namespace plonk

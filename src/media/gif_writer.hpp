#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>

#include "media/output_file.hpp"

#include "platform/screen.hpp"

struct GifFileType;

namespace plonk {

// Where a frame changed: the smallest rectangle holding every pixel that differs.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool Empty() const { return width == 0; }
};
Rect ChangedRect(const Screen::Pixels& before, const Screen::Pixels& after);

// An animation of the 320x200 screen written as its frames come: a GIF89a whose global colour
// table is the file palette, whose pixels are the palette indices, and which loops for ever.
// Every frame shows for the same time; a frame identical to the one before is merged into it
// (its delay added), and each frame after the first is stored as the smallest rectangle that
// changed, left in place for the next. However long the film, it holds one screen: the frame
// still gathering its delay. Every failure throws OutputError naming the file, and so does a
// frame that would take the file past its limit (kMostFileBytes unless told).
class GifWriter {
 public:
  // The longest delay one GIF frame can carry, in hundredths; longer stills become several.
  static constexpr int kMaxDelay = 65535;

  // Creates (or replaces) the file and writes its header; frameHundredths is 1 or more.
  GifWriter(std::filesystem::path path, int frameHundredths, std::uint64_t limit = kMostFileBytes);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The next frame.
  void AddFrame(const Screen::Pixels& pixels);
  // count more frames identical to the last one added (there must be one).
  void RepeatFrame(std::int64_t count);
  // Writes the last frame and the end of the file; only then does the file count as written.
  void Close();

 private:
  void WritePending();
  void WriteImage(const Rect& rect, std::int64_t hundredths);
  void Check(int result);
  [[noreturn]] void Fail(int error);
  // giflib's output: every byte of the file goes through the OutputFile, which counts them.
  static int Put(GifFileType* gif, const unsigned char* bytes, int length);

  // Frees giflib's handle, also when the constructor throws.
  struct GifCloser {
    void operator()(GifFileType* gif) const;
  };

  std::filesystem::path path_;
  OutputFile file_;                // before gif_, which may still write to it as it goes
  std::exception_ptr writeError_;  // why file_ took no more, told once giflib returns
  std::unique_ptr<GifFileType, GifCloser> gif_;
  int frameHundredths_;
  // The frame gathering its delay, and where it differs from the one before: compared when
  // it came, so the film holds one screen however long it is.
  std::unique_ptr<Screen::Pixels> pending_;
  Rect pendingRect_;
  std::int64_t pendingFrames_ = 0;
};

}  // namespace plonk

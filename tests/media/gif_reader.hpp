/*
 * Turns a GIF file into plain values that tests can compare. ReadGif loads the whole file, then
 * goes through its images in order, drawing each on one running canvas and storing a copy with the
 * frame. Duration and ShownAt work only from the stored frames, so they need no file or library
 * handle.
 */
#pragma once

// A GIF read back through giflib's decoder (not the encoder that wrote it), with each frame
// composed onto the canvas left by the ones before, as a viewer shows it.
#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/gif_writer.hpp"
#include "platform/screen.hpp"

namespace plonk::testing {

struct GifFrame {
  // The area this image stores, which may be smaller than the screen.
  Rect rect;
  int delay = 0;  // hundredths
  int disposal = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  std::vector<std::uint8_t> canvas;  // the whole screen once this frame is drawn
};

struct DecodedGif {
  // Set last of all; when false, the other fields are just their defaults.
  bool ok = false;
  std::string version;
  int width = 0, height = 0;
  std::vector<GifColorType> palette;
  int loops = -1;  // the NETSCAPE2.0 repeat count; -1 when there is none
  std::vector<GifFrame> frames;

  // The total delay in hundredths.
  std::int64_t Duration() const {
    std::int64_t total = 0;
    for (const GifFrame& frame : frames)
      total += frame.delay;
    return total;
  }
  // The canvas shown at a time (in hundredths from the start).
  const std::vector<std::uint8_t>* ShownAt(std::int64_t hundredths) const {
    // Takes each delay off until the rest falls inside a frame: with delays 10, 2 and 4, time 11
    // leaves 1, so the second frame shows. Time 10 is already the second frame, and 16 or more
    // gives null. The pointer is into frames and lives no longer than they do.
    for (const GifFrame& frame : frames) {
      if (hundredths < frame.delay) return &frame.canvas;
      hundredths -= frame.delay;
    }
    return nullptr;
  }
};

inline DecodedGif ReadGif(const std::filesystem::path& path) {
  DecodedGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return out;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return out;
  }
  // Six signature bytes and a terminating zero, read straight from the file. A short read leaves
  // the text empty.
  char version[7] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) {
    if (std::fread(version, 1, 6, file) != 6) version[0] = 0;
    std::fclose(file);
  }
  out.version = version;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  // Only the screen's shared colour map is taken; without one the palette stays empty.
  if (gif->SColorMap != nullptr) {
    out.palette.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  }
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(out.width) * out.height,
                                   static_cast<std::uint8_t>(gif->SBackGroundColor));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // The loop count sits in the block after its name: a 1, then the count, low byte first. The
    // loop stops one short because it looks at the pair.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
          next.Bytes[0] == 1) {
        out.loops = next.Bytes[1] | (next.Bytes[2] << 8);
      }
    }
    GifFrame frame;
    const GifImageDesc& desc = image.ImageDesc;
    frame.rect = {desc.Left, desc.Top, desc.Width, desc.Height};
    GraphicsControlBlock control{};
    // An image without a control block keeps the GifFrame defaults.
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.delay = control.DelayTime;
      frame.disposal = control.DisposalMode;
      frame.transparent = control.TransparentColor;
    }
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int cx = desc.Left + x;
        const int cy = desc.Top + y;
        // Parts of an image beyond the right or bottom edge are cut off, since writing them would
        // land in another row or past the buffer.
        if (cx < out.width && cy < out.height) {
          canvas[static_cast<std::size_t>(cy) * out.width + cx] =
              image.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
        }
      }
    }
    // A copy, because the next image draws over the same canvas.
    frame.canvas = canvas;
    out.frames.push_back(std::move(frame));
  }
  // Closing frees the saved images, so everything needed has been copied by now.
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}

// Gives a picture the type of GifFrame::canvas, so the two compare directly.
inline std::vector<std::uint8_t> AsVector(const Screen::Pixels& pixels) {
  return {pixels.begin(), pixels.end()};
}

}  // namespace plonk::testing

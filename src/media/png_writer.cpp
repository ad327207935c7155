#include "media/png_writer.hpp"

#include <png.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "media/file_palette.hpp"

namespace plonk {
namespace {

// What the encoder needs and what it reports, all plain data: libpng leaves Encode by longjmp,
// which must cross no C++ object with a destructor and no catch.
struct Sink {
  std::vector<std::uint8_t>* out;
  bool outOfMemory = false;
  char message[128] = {};
};

// libpng's error callback: keeps the message and jumps back to Encode's setjmp.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Appends, or says that it could not; the exception ends here, in a frame libpng does not leave.
bool Append(Sink* sink, const png_bytep data, png_size_t length) noexcept {
  try {
    sink->out->insert(sink->out->end(), data, data + length);
    return true;
  } catch (...) {
    return false;
  }
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (!Append(sink, data, length)) {
    sink->outOfMemory = true;
    png_error(png, "out of memory");
  }
}

void Flush(png_structp) {}

// Everything that libpng may leave by longjmp lives here, with no C++ objects in the frame.
bool Encode(Sink* sink, const png_color* palette, const std::uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, WriteBytes, Flush);
  png_set_IHDR(png, info, Screen::kWidth, Screen::kHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < Screen::kHeight; ++y) {
    png_write_row(png, pixels + y * Screen::kWidth);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Screen::Pixels& pixels) {
  std::array<png_color, 256> palette{};
  const auto& colours = FilePalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {colours[i].r, colours[i].g, colours[i].b};
  }
  std::vector<std::uint8_t> out;
  out.reserve(16384);
  Sink sink{&out};
  if (!Encode(&sink, palette.data(), pixels.data())) {
    throw std::runtime_error(sink.outOfMemory ? std::string("out of memory")
                             : sink.message[0] != 0
                                 ? std::string("PNG encoding failed: ") + sink.message
                                 : std::string("PNG encoding failed"));
  }
  return out;
}

}  // namespace plonk

#include "media/png_writer.hpp"

#include <png.h>

#include <array>
#include <stdexcept>

#include "media/file_palette.hpp"

namespace plonk {
namespace {

struct Sink {
  std::vector<std::uint8_t>* out;
  bool failed = false;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (...) {
    sink->failed = true;
    png_error(png, "out of memory");
  }
}

void Flush(png_structp) {}

// Everything that libpng may leave by longjmp lives here, with no C++ objects in the frame.
bool Encode(Sink* sink, const png_color* palette, const std::uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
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
    throw std::runtime_error(sink.failed ? "out of memory" : "PNG encoding failed");
  }
  return out;
}

}  // namespace plonk

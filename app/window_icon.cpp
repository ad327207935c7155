/*
 * Decodes the PNG bytes compiled into the program to square RGBA pixels, giving back an empty icon
 * at the first check that fails.
 */
#include "window_icon.hpp"

#include <png.h>

#include <cstring>

#include "icon_data.hpp"

namespace plonk {

WindowIcon GameIcon() {
  WindowIcon icon;
  if (kIconPngSize == 0) return icon;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, kIconPng, kIconPngSize) == 0) return icon;
  image.format = PNG_FORMAT_RGBA;
  if (image.width != image.height || image.width == 0 || image.width > 1024) {
    // Only this refusal frees the image by hand: libpng's finish call releases it whether or not
    // it succeeds.
    png_image_free(&image);
    return icon;
  }
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return icon;
  icon.size = static_cast<int>(image.width);
  icon.rgba = std::move(pixels);
  return icon;
}

}  // namespace plonk

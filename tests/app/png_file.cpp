/*
 * Decodes a PNG file through libpng's simplified API into tightly packed RGBA bytes, which the
 * pixel lookup then indexes; a failure gives an empty result and libpng's message in the caller's
 * error string.
 */
#include "app/png_file.h"

#include <png.h>

namespace app_tests {

std::optional<PngFile> PngFile::read(const std::filesystem::path& file, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    error = image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  PngFile png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return png;
}

std::array<int, 3> PngFile::rgb(int x, int y) const {
  // Rows lie top to bottom without padding, four bytes a pixel: at width 10, x 3, y 2 starts at
  // byte 92.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

}  // namespace app_tests

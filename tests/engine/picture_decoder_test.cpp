// The decoder of downloaded pictures: PNG and JPEG within a side limit; everything else refused
// with a reason, never a crash.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

#include "engine/picture_decoder.h"

namespace engine {
namespace {

// Pixel (x, y) of the test pictures: a gradient that tells rows and columns apart.
std::vector<std::uint8_t> gradient(int width, int height, int channels) {
  // The bytes are packed row by row from the top with no padding, so pixel (x, y) starts at (y *
  // width + x) * channels. The tests lean on this layout when they compare whole buffers or index
  // a single pixel.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Channel 3 is alpha and stays 255. The others hold x * 10 + y * 3 + c, so pixel (2, 1) is
      // 23, 24, 25. The cast wraps larger sums: x = 26 in row 0 gives 260, stored as 4.
      for (int c = 0; c < channels; ++c) pixels.push_back(static_cast<std::uint8_t>(c == 3 ? 255 : x * 10 + y * 3 + c));
    }
  }
  return pixels;
}

// Encodes the RGBA gradient in memory with libpng's simplified writer, which is called twice: once
// for the size, once for the bytes.
std::string png(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const auto pixels = gradient(width, height, 4);
  png_alloc_size_t size = 0;
  // A null buffer makes this call only store the needed size; row stride 0 stands for tightly
  // packed rows, as gradient() makes them.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
  // The second call sets size to the bytes really written, so the string is cut to that.
  bytes.resize(size);
  return bytes;
}

// Encodes the three-channel gradient at quality 95, feeding libjpeg one row at a time.
std::string jpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager has to be in place before jpeg_create_compress, which already reports its
  // errors through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the output itself; the caller owns it, hence
  // the std::free after the copy.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  auto pixels = gradient(width, height, 3);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = pixels.data() + static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(width) * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

TEST(PictureDecoder, PngAndJpegDecodeToRgbaRowsTopFirst) {
  std::string error;
  const auto p = decodePicture(png(5, 3), 64, error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->width, 5);
  EXPECT_EQ(p->height, 3);
  ASSERT_EQ(p->rgba.size(), 5u * 3u * 4u);
  // PNG loses nothing, so the decoded bytes must equal the source exactly.
  EXPECT_EQ(p->rgba, gradient(5, 3, 4));

  const auto j = decodePicture(jpeg(16, 8), 64, error);
  ASSERT_TRUE(j) << error;
  EXPECT_EQ(j->width, 16);
  EXPECT_EQ(j->height, 8);
  ASSERT_EQ(j->rgba.size(), 16u * 8u * 4u);
  // JPEG carries no alpha, so the decoder has to fill it in.
  EXPECT_EQ(j->rgba[3], 255) << "opaque";
  // Index (7 * 16 + 15) * 4 = 508 is the red byte of the last pixel, 171 in the source. A picture
  // decoded bottom first would have about 150 there, outside the tolerance of 12.
  EXPECT_NEAR(j->rgba[(7 * 16 + 15) * 4], 15 * 10 + 7 * 3, 12) << "bottom right, within JPEG's loss";
}

TEST(PictureDecoder, RefusesWhatIsNoPictureOrTooLargeWithAReason) {
  const std::string bigPng = png(1025, 1);
  const std::string bigJpeg = jpeg(8, 1025);
  const std::string goodPng = png(8, 8);
  const std::string goodJpeg = jpeg(32, 32);
  // The limit below is 1024, so 1025 is over by one on a single side. Cutting 20 bytes off the PNG
  // removes the 12-byte end chunk and reaches into the pixel data; 100 bytes of JPEG end before
  // the frame header that holds the size.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"a web page", "<html><body>hello</body></html>"},
      {"PNG signature only", goodPng.substr(0, 8)},
      {"PNG cut in its pixels", goodPng.substr(0, goodPng.size() - 20)},
      {"PNG wider than the limit", bigPng},
      {"JPEG start only", goodJpeg.substr(0, 4)},
      {"JPEG cut in its header", goodJpeg.substr(0, 100)},
      {"JPEG taller than the limit", bigJpeg},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // A fresh string for each case, so a reason found in it comes from this call.
    std::string error;
    EXPECT_FALSE(decodePicture(bytes, 1024, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace engine

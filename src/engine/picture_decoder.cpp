/*
 * Turns PNG or JPEG bytes into tightly packed rows of 8-bit RGBA pixels, choosing the decoder by
 * the leading bytes. Both decoders read the header first and compare its size with maxSide, so
 * oversized pictures are refused before the pixel buffer is allocated. A failure gives an empty
 * result and puts the reason in error, which success leaves untouched.
 */
#include "engine/picture_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace engine {
namespace {

bool isPng(std::string_view bytes) { return bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n"; }
bool isJpeg(std::string_view bytes) { return bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF"; }

std::optional<DecodedPicture> decodePng(std::string_view bytes, int maxSide, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = std::string("not a readable PNG: ") + image.message;
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxSide) ||
      image.height > static_cast<png_uint_32>(maxSide)) {
    // The read was begun but will not be finished, so its state must be freed by hand.
    png_image_free(&image);
    error = "picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " is too large";
    return std::nullopt;
  }
  // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: 2x3 pixels in
  // RGBA take 24 bytes.
  image.format = PNG_FORMAT_RGBA;
  DecodedPicture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    error = std::string("broken PNG: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

// libjpeg reports fatal errors through a callback that must not return; it
// jumps back to the decoder, which then frees everything.
struct JpegErrors {
  // Must stay the first member: jpegFail casts the manager's address back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Drops warnings and trace messages, so damage that libjpeg can work around still yields a
// picture.
void jpegQuiet(j_common_ptr, int) {}

// Kept apart from anything with a destructor, because of the long jump.
bool decodeJpegInto(std::string_view bytes, int maxSide, DecodedPicture& picture, std::string& error) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegQuiet;
  // Set before the first call that can fail. It returns 0 here, and 1 when jpegFail jumps back.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    error.assign("not a readable JPEG: ").append(errors.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > static_cast<JDIMENSION>(maxSide) ||
      info.image_height > static_cast<JDIMENSION>(maxSide)) {
    jpeg_destroy_decompress(&info);
    error.assign("picture too large");
    return false;
  }
  // Belongs between reading the header, which sets a default colour space, and starting, which
  // puts the choice into effect.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  // A row 3 pixels wide takes 12 bytes, so row 2 starts at byte 24.
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  picture.rgba.resize(stride * static_cast<std::size_t>(picture.height));
  // jpeg_read_scanlines advances output_scanline itself, which moves the row and ends the loop.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.rgba.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<DecodedPicture> decodePicture(std::string_view bytes, int maxSide, std::string& error) {
  if (isPng(bytes)) return decodePng(bytes, maxSide, error);
  if (isJpeg(bytes)) {
    DecodedPicture picture;
    if (!decodeJpegInto(bytes, maxSide, picture, error)) return std::nullopt;
    return picture;
  }
  error = "neither a PNG nor a JPEG picture";
  return std::nullopt;
}

}  // namespace engine

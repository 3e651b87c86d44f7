#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A picture decoded into 8-bit RGBA rows, top row first.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes PNG or JPEG bytes that came from outside (a download). Pictures
// wider or taller than maxSide are refused before any pixel is decoded, so a
// small file cannot ask for a huge buffer. On failure `error` says why.
std::optional<DecodedPicture> decodePicture(std::string_view bytes, int maxSide, std::string& error);

}  // namespace engine

// Downloaded pictures are outside input: any bytes must decode or be refused, never crash, and
// never produce a picture beyond the side limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kMaxSide = 256;
  std::string error;
  const auto picture =
      engine::decodePicture(std::string_view(reinterpret_cast<const char*>(data), size), kMaxSide, error);
  if (picture) {
    const auto expected = static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4;
    if (picture->width <= 0 || picture->height <= 0 || picture->width > kMaxSide || picture->height > kMaxSide ||
        picture->rgba.size() != expected) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}

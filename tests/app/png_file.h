#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app_tests {

// A PNG read back into 8-bit RGBA, for checking a screenshot's pixels.
struct PngFile {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  static std::optional<PngFile> read(const std::filesystem::path& file, std::string& error);
  std::array<int, 3> rgb(int x, int y) const;
};

}  // namespace app_tests

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// The house-ads server's answer: "API_DATA_BEGIN|" + payload + "|API_DATA_END" + a line end, the
// payload "storeId;n-n-n[;more fields]". Read strictly, since the store id builds a picture
// address and a store link: the answer is at most kMaxBytes, nothing may stand before the begin
// marker, the store id is a package name and the numbers a short list of positive decimals.
struct HouseAdAnswer {
  static constexpr std::size_t kMaxBytes = 4096;
  static constexpr std::size_t kMaxNumbers = 32;

  std::string storeAppID;
  std::vector<std::string> frames;
  std::vector<int> adsShowed;

  // Nothing, with `error`, when the answer is not exactly of that form.
  static std::optional<HouseAdAnswer> parse(std::string_view text, std::string& error);
};

}  // namespace ads

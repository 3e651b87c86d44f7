// Feeds arbitrary bytes to the readers of the ad servers' answers: whatever comes, an answer is
// either refused with a reason or read into values that keep the readers' promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/house_ad_answer.h"
#include "protocol/ad_names.h"
#include "services/ad_creative.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto house = ads::HouseAdAnswer::parse(text, error)) {
    if (!protocol::isPackageName(house->storeAppID) || house->adsShowed.empty() ||
        house->adsShowed.size() > ads::HouseAdAnswer::kMaxNumbers)
      std::abort();
    for (int n : house->adsShowed)
      if (n <= 0) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  for (const bool rewarded : {false, true}) {
    error.clear();
    if (const auto creative = services::parseCreativeAnswer(text, rewarded, error)) {
      if (!protocol::isAdPictureName(creative->picture) || !protocol::isSafeAdLink(creative->link)) std::abort();
      if (rewarded && !(creative->viewSeconds >= 1 && creative->viewSeconds <= protocol::kMaxAdViewSeconds)) std::abort();
    } else if (error.empty()) {
      std::abort();
    }
  }
  return 0;
}

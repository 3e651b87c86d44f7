#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/ad_names.h"

namespace services {

// One ad as an ad server answers it (docs/protocol-ads.md), once its picture is decoded: what to
// draw, where a tap leads, and for a rewarded video how long it must stay on screen.
struct AdCreative {
  std::string pictureId;  // the engine picture id of the decoded picture ("url:<address>")
  int width = 0;
  int height = 0;
  std::string link;          // checked by isSafeAdLink
  double viewSeconds = 0;    // rewarded videos: the full view; 0 for interstitials
};

// The creative answer before its picture is fetched.
struct CreativeAnswer {
  std::string picture;  // a file name on the ad server, checked by isAdPictureName
  std::string link;
  double viewSeconds = 0;
};

// Reads a creative answer: a JSON object with "picture" and "link" texts and, when rewarded,
// "viewSeconds" (1 to protocol::kMaxAdViewSeconds). Nothing, with `error`, when any part is missing or unsafe.
std::optional<CreativeAnswer> parseCreativeAnswer(std::string_view text, bool rewarded, std::string& error);

}  // namespace services

#pragma once

#include <cstddef>
#include <string_view>

namespace protocol {

// The names the ad servers and the game exchange (docs/protocol-ads.md), checked the same way on
// both sides because each builds addresses and links from them.

// An app's store identifier: dotted segments of [A-Za-z][A-Za-z0-9_]*, at least two, at most
// 150 characters.
bool isPackageName(std::string_view id);
// A picture's file name on an ad server: 1 to 64 letters, digits, '_' or '-', then .png or .jpg.
bool isAdPictureName(std::string_view name);
// A link an ad may open: https with a host, printable and without quotes or backslashes, at most
// 2000 characters; or "market://details?id=" and a package name.
bool isSafeAdLink(std::string_view link);
// An ad-unit id or placement as sent in a creative request: 1 to 128 of [A-Za-z0-9._:~/-].
bool isAdUnit(std::string_view unit);

// Sizes both sides keep to.
inline constexpr std::size_t kMaxCreativeAnswerBytes = 4096;
inline constexpr std::size_t kMaxAdPictureBytes = std::size_t{2} << 20;
inline constexpr int kMaxAdViewSeconds = 60;

}  // namespace protocol

/*
 * Tests picture addresses and turns a finished download into a stored picture. isAllowedAddress
 * looks only at the address text; accept judges only the response and does not repeat that test,
 * so the address has to be tested before the fetch. A refusal anywhere in accept logs its reason
 * and stores nothing.
 */
#include "lobby/avatar_download.h"

#include <algorithm>
#include <cctype>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/picture_store.h"

namespace lobby {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  // The size test must come first, because std::equal reads prefix.size() characters from text.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values, which a plain char can hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Addresses never reach the log whole: their query may carry a token.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

bool AvatarDownload::isAllowedAddress(std::string_view url) {
  std::string_view rest;
  if (startsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (startsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  // The host ends at the first slash, question mark or hash, so a scheme followed directly by one
  // of these leaves an empty host and is refused.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  const bool blank = std::any_of(url.begin(), url.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
  });
  return !host.empty() && !blank;
}

std::optional<match::Picture> AvatarDownload::accept(engine::Device& device, const std::string& url,
                                                     const engine::HttpResponse& response) {
  std::string reason;
  std::optional<engine::DecodedPicture> picture;
  // The size is checked before decoding: a body of exactly 1048576 bytes still reaches the
  // decoder, one byte more does not.
  if (!response.ok()) {
    reason = response.error.empty() ? "status " + std::to_string(response.status) : response.error;
  } else if (response.body.size() > kMaxBytes) {
    reason = "larger than " + std::to_string(kMaxBytes) + " bytes";
  } else {
    picture = engine::decodePicture(response.body, kMaxSide, reason);
  }
  if (!picture) {
    device.log().warn("Opponent picture not used (" + withoutQuery(url) + "): " + reason);
    return std::nullopt;
  }
  // The id keeps the query, so two addresses that differ only there get separate entries in the
  // store.
  const match::Picture id = "url:" + url;
  device.singleton<engine::PictureStore>().put(id, std::move(*picture));
  return id;
}

}  // namespace lobby

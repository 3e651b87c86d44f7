#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http.h"
#include "match/picture.h"

namespace engine {
class Device;
}

namespace lobby {

// An opponent's picture address is text another player wrote, so it is
// fetched only over http or https, within a time and a size, and only what
// the engine's decoder reads as a picture is shown.
struct AvatarDownload {
  static constexpr double kTimeoutSeconds = 10.0;
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
  static constexpr int kMaxSide = 1024;

  // True for an absolute http:// or https:// address with a host.
  static bool isAllowedAddress(std::string_view url);
  // Checks and decodes a finished download; the decoded picture goes into the
  // device's PictureStore under the returned id ("url:<address>"). Nothing
  // when the answer is no picture; the reason is logged.
  static std::optional<match::Picture> accept(engine::Device& device, const std::string& url,
                                              const engine::HttpResponse& response);
};

}  // namespace lobby

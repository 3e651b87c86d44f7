#pragma once

#include <string>

#include "services/service_error.h"

namespace services {

// The device's share sheet. ok once the text (and picture) was handed over, err when sharing
// failed or was cancelled.
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;

  virtual void shareText(const std::string& text, DoneCallback ok, ErrorCallback err) = 0;
  // Shares a screenshot of the current screen with a text.
  virtual void shareScreenshot(const std::string& text, DoneCallback ok, ErrorCallback err) = 0;
};

}  // namespace services

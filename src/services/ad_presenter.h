#pragma once

#include <functional>

#include "services/ad_creative.h"

namespace services {

// How a full-screen ad left the screen: closed by the player (an interstitial, or a rewarded
// video before its full view), or a rewarded video that stayed for its whole view time.
enum class AdViewEnd { Closed, Completed };

// What shows a creative full-screen on this device (the game's ad view).
class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  // Shows the creative; false, with nothing shown, when a full-screen ad is already up. `ended`
  // runs exactly once, later, when it leaves the screen.
  virtual bool present(const AdCreative& creative, bool rewarded, std::function<void(AdViewEnd)> ended) = 0;
};

}  // namespace services

#pragma once

#include <memory>

#include "ads/ads_controller.h"

namespace ads {

// The third interstitial network: shows its own cached interstitial, fetching one (within the
// fetch deadline) when none is cached; when it has none to show the request moves on.
class ChartboostAdNetwork : public AdsController::adNetwork {
 public:
  using adNetwork::adNetwork;

  void init() override;
  void loadAd() override;
  void destroyAd() override;

 private:
  void cache();

  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ads

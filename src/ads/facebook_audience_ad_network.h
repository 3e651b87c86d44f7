#pragma once

#include <memory>

#include "ads/ads_controller.h"
#include "services/interstitial_ad.h"

namespace ads {

// The first interstitial network: ready once its interstitial reported loaded, until shown.
class FacebookAudienceAdNetwork : public AdsController::adNetwork, private services::InterstitialListener {
 public:
  using adNetwork::adNetwork;
  ~FacebookAudienceAdNetwork() override;

  void init() override;
  void loadAd() override;
  void destroyAd() override;

  std::unique_ptr<services::InterstitialAd> interstitialAd;
  bool isLoaded = false;

 private:
  void onAdLoaded() override;
  void onAdFailedToLoad(const services::ServiceError& error) override;
  void onAdClosed() override;
};

}  // namespace ads

#pragma once

namespace ads {

class AdMobObjectController;
class AdsController;

// Where the ad code finds the mediation and the house-ads controller; one per process (the
// current device's), created on first use.
struct AdsManager {
  static AdsManager& Instance();

  AdsController* interstitialAds = nullptr;
  AdMobObjectController* adsScript = nullptr;
};

}  // namespace ads

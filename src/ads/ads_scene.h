#pragma once

namespace engine {
class GameObject;
}

namespace ads {

class AdMobObjectController;

// Builds the ad objects under `parent` (an object kept across scene loads, the dialog holder of
// the start scene) on the 1080 × 1920 canvas, all hidden until an ad shows:
//   AdsController                          the mediation
//   InterstitialAd/{AdPicture,AdClose,AdCountdown}   a network's ad (AdView)
//   AdMobObject/loadingPanel/{adView,HouseAdClose,HouseAdStore}   the house ad
// Returns the house-ads controller, not yet initialised (Init).
AdMobObjectController& buildAdObjects(engine::GameObject& parent);

}  // namespace ads

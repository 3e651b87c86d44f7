/*
 * Keeps one interstitial loaded ahead of need: init requests it, the listener callbacks record its
 * arrival, and loadAd either shows it or passes the request to the next network. Once the ad is
 * closed, the next load starts at once.
 */
#include "ads/facebook_audience_ad_network.h"

#include "ads/ad_mob_object_controller.h"
#include "engine/device.h"
#include "engine/log.h"
#include "services/ad_network.h"

namespace ads {

FacebookAudienceAdNetwork::~FacebookAudienceAdNetwork() { destroyAd(); }

void FacebookAudienceAdNetwork::init() {
  services::AdNetwork* server = network(0);
  if (!server) return;
  interstitialAd = server->createInterstitial(AdsController::statics().AudienceNetworkAndroidID);
  interstitialAd->addListener(*this);
  interstitialAd->load();
}

void FacebookAudienceAdNetwork::loadAd() {
  if (interstitialAd && isLoaded && interstitialAd->show()) {
    isLoaded = false;
    advanceIndex();
    return;
  }
  // Nothing was shown, so a load is requested for a later call while the next network serves this
  // one.
  if (interstitialAd) interstitialAd->load();
  loadNextNetwork();
}

void FacebookAudienceAdNetwork::destroyAd() {
  if (!interstitialAd) return;
  // Unsubscribes first, so that destroying the ad cannot call back into this object.
  interstitialAd->removeListener(*this);
  interstitialAd->destroy();
  interstitialAd.reset();
  isLoaded = false;
}

void FacebookAudienceAdNetwork::onAdLoaded() {
  isLoaded = true;
  if (AdMobObjectController* house = houseAds()) house->loadedAdmob = true;
}

void FacebookAudienceAdNetwork::onAdFailedToLoad(const services::ServiceError& error) {
  controller_.device().log().warn("Audience Network ad failed to load " + error.message);
}

void FacebookAudienceAdNetwork::onAdClosed() {
  if (interstitialAd) interstitialAd->load();
}

}  // namespace ads

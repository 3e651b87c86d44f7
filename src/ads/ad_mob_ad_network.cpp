/*
 * Runs one interstitial through its life: init creates it and starts the first load, loadAd shows
 * it or hands the turn on, and closing it starts the next load.
 */
#include "ads/ad_mob_ad_network.h"

#include "ads/ad_mob_object_controller.h"
#include "engine/device.h"
#include "engine/log.h"
#include "services/ad_network.h"

namespace ads {

AdMobAdNetwork::~AdMobAdNetwork() { destroyAd(); }

void AdMobAdNetwork::init() {
  services::AdNetwork* server = network(1);
  if (!server) return;
  interstitialAd = server->createInterstitial(AdsController::statics().AdmobAndroidID);
  interstitialAd->addListener(*this);
  interstitialAd->load();
}

void AdMobAdNetwork::loadAd() {
  // The index advances only when show() succeeds. Otherwise a fresh load is requested and the turn
  // goes to loadNextNetwork within the same call.
  if (interstitialAd && interstitialAd->isLoaded() && interstitialAd->show()) {
    isLoaded = false;
    advanceIndex();
    return;
  }
  if (interstitialAd) interstitialAd->load();
  loadNextNetwork();
}

void AdMobAdNetwork::destroyAd() {
  if (!interstitialAd) return;
  // The ad must stop referring to this object before it is released, as the destructor comes
  // through here too.
  interstitialAd->removeListener(*this);
  interstitialAd->destroy();
  interstitialAd.reset();
  isLoaded = false;
}

void AdMobAdNetwork::onAdLoaded() {
  isLoaded = true;
  // Until this is set, the house controller's requestAd returns without showing anything.
  if (AdMobObjectController* house = houseAds()) house->loadedAdmob = true;
}

void AdMobAdNetwork::onAdFailedToLoad(const services::ServiceError& error) {
  controller_.device().log().warn("Admob ad failed to load " + error.message);
}

void AdMobAdNetwork::onAdClosed() {
  if (interstitialAd) interstitialAd->load();
}

}  // namespace ads

/*
 * Adapts the network in slot 2 to the mediation by keeping an interstitial cached ahead of need.
 * init must find a server before cache or loadAd will use it; a shown ad triggers the next
 * caching, and a failed one hands the request on.
 */
#include "ads/chartboost_ad_network.h"

#include "ads/ad_mob_object_controller.h"
#include "engine/device.h"
#include "engine/log.h"
#include "services/ad_network.h"

namespace ads {

void ChartboostAdNetwork::init() {
  if (!network(2)) return;
  started_ = true;
  cache();
}

// A cached ad counts as loaded for the house ads, as the other networks' loaded ads do.
void ChartboostAdNetwork::cache() {
  services::AdNetwork* server = network(2);
  if (!server || !started_) return;
  std::weak_ptr<bool> alive = alive_;
  server->cacheInterstitial([this, alive](const services::ServiceError* error) {
    // The token is checked before this is touched, as the answer may come after the adapter is
    // gone.
    if (!alive.lock()) return;
    if (error) {
      controller_.device().log().warn("Chartboost ad failed to load " + error->message);
      return;
    }
    if (AdMobObjectController* house = houseAds()) house->loadedAdmob = true;
  });
}

void ChartboostAdNetwork::loadAd() {
  services::AdNetwork* server = started_ ? network(2) : nullptr;
  if (!server) return loadNextNetwork();
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t request = controller_.requestId();
  server->showCachedInterstitial(
      [this, alive] {
        if (!alive.lock()) return;
        if (AdMobObjectController* house = houseAds()) house->loadedAdmob = true;
        advanceIndex();
        cache();
      },
      [this, alive, request](const services::ServiceError& error) {
        if (!alive.lock()) return;
        controller_.device().log().warn("Chartboost ad failed to show " + error.message);
        // If request 4 fails after request 5 has begun, the ids differ and request 5 keeps its own
        // chain.
        if (request == controller_.requestId()) loadNextNetwork();
      });
}

void ChartboostAdNetwork::destroyAd() {
  started_ = false;
  // Replacing the token expires the weak pointers held by pending callbacks, so they do nothing
  // even while the adapter still exists.
  alive_ = std::make_shared<bool>(true);
}

}  // namespace ads

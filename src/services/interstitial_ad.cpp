/*
 * Loads one full-screen ad into a slot, hands it to the presenter and tells the listeners how each
 * step ended. After destroy, load and show do nothing and late callbacks stay silent.
 */
#include "services/interstitial_ad.h"

namespace services {

InterstitialAd::InterstitialAd(engine::Device& device, const std::string& server, const std::string& adUnitId,
                               AdPresenter*& presenter, AdFetchLimits limits)
    : slot_(device, server, adUnitId, false, limits), presenter_(presenter) {}

void InterstitialAd::load() {
  if (destroyed_) return;
  slot_.load([this](const ServiceError* error) {
    if (destroyed_) return;
    if (error) {
      const ServiceError copy = *error;
      listeners_.notify([&](InterstitialListener& l) { l.onAdFailedToLoad(copy); });
    } else {
      listeners_.notify([](InterstitialListener& l) { l.onAdLoaded(); });
    }
  });
}

// The creative stays in the slot until the presenter takes it, so a refused show keeps the ad.
bool InterstitialAd::show() {
  if (!isLoaded() || presenter_ == nullptr) return false;
  // The presenter may report the end after this object is gone. The weak pointer expires with
  // alive_ and is tested first, before any member is touched.
  std::weak_ptr<bool> alive = alive_;
  const bool shown = presenter_->present(*slot_.peek(), false, [this, alive](AdViewEnd) {
    if (!alive.lock() || destroyed_) return;
    listeners_.notify([](InterstitialListener& l) { l.onAdClosed(); });
  });
  if (shown) slot_.take();
  return shown;
}

void InterstitialAd::destroy() {
  destroyed_ = true;
  slot_.take();
}

}  // namespace services

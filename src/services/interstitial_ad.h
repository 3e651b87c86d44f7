#pragma once

#include <memory>
#include <string>

#include "services/ad_presenter.h"
#include "services/creative_slot.h"
#include "services/listener_list.h"
#include "services/service_error.h"

namespace services {

// What one interstitial reports. Empty defaults.
class InterstitialListener {
 public:
  virtual ~InterstitialListener() = default;
  virtual void onAdLoaded() {}
  virtual void onAdFailedToLoad(const ServiceError& /*error*/) {}
  virtual void onAdClosed() {}
};

// One full-screen ad slot of an ad network, for one ad-unit id.
class InterstitialAd {
 public:
  InterstitialAd(engine::Device& device, const std::string& server, const std::string& adUnitId,
                 AdPresenter*& presenter, AdFetchLimits limits);

  void addListener(InterstitialListener& listener) { listeners_.add(listener); }
  void removeListener(InterstitialListener& listener) { listeners_.remove(listener); }

  // Requests an ad unless one is loading or loaded; onAdLoaded or onAdFailedToLoad follows.
  void load();
  bool isLoaded() const { return !destroyed_ && slot_.ready(); }
  // Shows the loaded ad; onAdClosed follows when the player closes it. False, with nothing
  // shown, without a loaded ad or while another full-screen ad is up.
  bool show();
  // Releases the slot; nothing is reported afterwards.
  void destroy();

 private:
  CreativeSlot slot_;
  AdPresenter*& presenter_;
  bool destroyed_ = false;
  ListenerList<InterstitialListener> listeners_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services

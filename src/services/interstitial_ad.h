#pragma once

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
  virtual ~InterstitialAd() = default;

  void addListener(InterstitialListener& listener) { listeners_.add(listener); }
  void removeListener(InterstitialListener& listener) { listeners_.remove(listener); }

  // Requests an ad; onAdLoaded or onAdFailedToLoad follows.
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  // Shows the loaded ad; onAdClosed follows when the player closes it. Nothing without an ad.
  virtual void show() = 0;
  // Releases the slot; nothing is reported afterwards.
  virtual void destroy() = 0;

 protected:
  ListenerList<InterstitialListener> listeners_;
};

}  // namespace services

#pragma once

#include <memory>
#include <string>

#include "services/interstitial_ad.h"
#include "services/service_error.h"

namespace services {

// How a rewarded video ended when it was shown.
enum class RewardedVideoOutcome { Finished, Skipped };

// The app's credentials with one ad network (deployment settings).
struct AdNetworkSettings {
  std::string appId;
  std::string appSignature;
};

// One ad network: interstitials for ad-unit ids, the network's own cached interstitial, and
// rewarded videos by placement. A network that lacks one of these answers with "UNAVAILABLE".
class AdNetwork {
 public:
  virtual ~AdNetwork() = default;

  // Set-up
  virtual void init(const AdNetworkSettings& settings, DoneCallback ok, ErrorCallback err) = 0;

  // Interstitials
  // A new interstitial slot for an ad-unit id; nothing when the network has none.
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  // Shows the network's cached interstitial at its default location (fetching one when none is
  // cached); ok when it was closed, err when none could be shown.
  virtual void showCachedInterstitial(DoneCallback ok, ErrorCallback err) = 0;

  // Rewarded videos
  virtual bool isRewardedVideoReady(const std::string& placement) const = 0;
  // Shows the video; ok with how it ended, err when it failed to be shown.
  virtual void showRewardedVideo(const std::string& placement, ResultCallback<RewardedVideoOutcome> ok,
                                 ErrorCallback err) = 0;
};

}  // namespace services

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/ad_presenter.h"
#include "services/creative_slot.h"
#include "services/interstitial_ad.h"
#include "services/service_error.h"

namespace engine {
class Device;
}

namespace services {

// How a rewarded video ended when it was shown.
enum class RewardedVideoOutcome { Finished, Skipped };

// One ad network: an ad server of this deployment (docs/protocol-ads.md) asked with the device's
// Http for creatives, a JSON answer and then its picture. It serves interstitials for ad-unit ids,
// its own cached interstitial, and rewarded videos by placement. Every creative is ready only
// once its picture is decoded; a network without a server address fills nothing and asks nothing.
class AdNetwork {
 public:
  AdNetwork(engine::Device& device, std::string server, AdFetchLimits limits = {});
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  bool configured() const { return !server_.empty(); }
  // What draws the ads; without one nothing can be shown.
  void setPresenter(AdPresenter* presenter) { presenter_ = presenter; }

  // Interstitials
  // A new interstitial slot for an ad-unit id.
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId);
  // Fills the network's cache at its default location unless it is full or filling; `done`
  // (when given) runs with nullptr once an ad is cached, or with the reason it is not.
  void cacheInterstitial(CreativeSlot::Loaded done);
  bool hasCachedInterstitial() const { return cached_.ready(); }
  // Shows the cached interstitial, or fetches one (within the fetch deadline) and shows it; ok
  // when it was closed, err when none could be shown.
  void showCachedInterstitial(DoneCallback ok, ErrorCallback err);

  // Rewarded videos
  // Fetches a video for the placement unless one is ready or loading.
  void loadRewardedVideo(const std::string& placement);
  bool isRewardedVideoReady(const std::string& placement) const;
  // Shows the ready video; ok with Finished once the view is complete, Skipped when it was closed
  // before; err when it could not be shown. Another video is fetched for next time either way.
  void showRewardedVideo(const std::string& placement, ResultCallback<RewardedVideoOutcome> ok,
                         ErrorCallback err);

 private:
  struct PendingShow {
    DoneCallback ok;
    ErrorCallback err;
  };
  void onCached(const ServiceError* error);
  void presentCached(PendingShow show);
  void later(std::function<void()> fn);

  engine::Device& device_;
  std::string server_;
  AdFetchLimits limits_;
  AdPresenter* presenter_ = nullptr;
  CreativeSlot cached_;
  CreativeSlot::Loaded cachedDone_;
  std::optional<PendingShow> pendingShow_;
  std::map<std::string, std::unique_ptr<CreativeSlot>> videos_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services

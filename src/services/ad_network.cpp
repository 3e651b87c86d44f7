/*
 * Keeps creatives in slots and hands them to the presenter: one slot for the cached interstitial,
 * and one per placement for rewarded videos, made on the first load. A show request peeks at the
 * slot, presents, and takes the creative only if the presenter accepted it. When no interstitial
 * is ready, the request waits in pendingShow_ until onCached reports how the fetch ended.
 */
#include "services/ad_network.h"

#include "engine/device.h"

namespace services {
namespace {

constexpr const char* kCachedUnit = "default";
constexpr const char* kNotShown = "NOT_SHOWN";

}  // namespace

// cached_ is built from the member server_, not the moved-from parameter; this relies on server_
// being declared before cached_.
AdNetwork::AdNetwork(engine::Device& device, std::string server, AdFetchLimits limits)
    : device_(device), server_(std::move(server)), limits_(limits), cached_(device, server_, kCachedUnit, false, limits) {}

// Drops the answers queued by later(), whose tasks may capture this.
AdNetwork::~AdNetwork() { device_.scheduler().cancelAll(this); }

std::unique_ptr<InterstitialAd> AdNetwork::createInterstitial(const std::string& adUnitId) {
  return std::make_unique<InterstitialAd>(device_, server_, adUnitId, presenter_, limits_);
}

void AdNetwork::cacheInterstitial(CreativeSlot::Loaded done) {
  cachedDone_ = std::move(done);
  cached_.load([this](const ServiceError* error) { onCached(error); });
}

void AdNetwork::onCached(const ServiceError* error) {
  // The callback is emptied before it runs, so it runs once and may itself set a new one through
  // cacheInterstitial.
  if (auto done = std::exchange(cachedDone_, nullptr)) done(error);
  if (!pendingShow_) return;
  PendingShow show = std::move(*pendingShow_);
  // Cleared before the callbacks below, so that they can ask for another show without being
  // refused because of this one.
  pendingShow_.reset();
  if (error) {
    if (show.err) show.err(*error);
    return;
  }
  presentCached(std::move(show));
}

void AdNetwork::showCachedInterstitial(DoneCallback ok, ErrorCallback err) {
  if (pendingShow_) {
    later([err] { if (err) err({kNotShown, "a cached interstitial is already being fetched to show"}); });
    return;
  }
  if (cached_.ready()) {
    PendingShow show{std::move(ok), std::move(err)};
    later([this, show = std::move(show)]() mutable { presentCached(std::move(show)); });
    return;
  }
  pendingShow_ = PendingShow{std::move(ok), std::move(err)};
  // A fetch already under way also ends in onCached, which then finds pendingShow_.
  if (!cached_.loading()) cached_.load([this](const ServiceError* error) { onCached(error); });
}

void AdNetwork::presentCached(PendingShow show) {
  const AdCreative* creative = cached_.peek();
  // The ad may outlast this object, so its end callback holds a weak reference and does nothing
  // once alive_ is gone.
  std::weak_ptr<bool> alive = alive_;
  auto ok = std::move(show.ok);
  if (!creative || !presenter_ ||
      !presenter_->present(*creative, false, [alive, ok](AdViewEnd) {
        if (alive.lock() && ok) ok();
      })) {
    if (show.err) show.err({kNotShown, "no cached interstitial could be shown"});
    return;
  }
  cached_.take();
}

void AdNetwork::loadRewardedVideo(const std::string& placement) {
  auto& slot = videos_[placement];
  if (!slot) slot = std::make_unique<CreativeSlot>(device_, server_, placement, true, limits_);
  slot->load([](const ServiceError*) {});
}

bool AdNetwork::isRewardedVideoReady(const std::string& placement) const {
  const auto it = videos_.find(placement);
  return it != videos_.end() && it->second->ready();
}

void AdNetwork::showRewardedVideo(const std::string& placement, ResultCallback<RewardedVideoOutcome> ok,
                                  ErrorCallback err) {
  const auto it = videos_.find(placement);
  const AdCreative* creative = it == videos_.end() ? nullptr : it->second->peek();
  std::weak_ptr<bool> alive = alive_;
  const bool shown = creative && presenter_ &&
                     presenter_->present(*creative, true, [this, alive, placement, ok](AdViewEnd end) {
                       if (!alive.lock()) return;
                       // The presenter reports the end later, so take() below has already run;
                       // placement is captured by copy because the caller's string may be gone by
                       // now.
                       loadRewardedVideo(placement);
                       if (ok) ok(end == AdViewEnd::Completed ? RewardedVideoOutcome::Finished
                                                              : RewardedVideoOutcome::Skipped);
                     });
  if (!shown) {
    later([err] { if (err) err({kNotShown, "no rewarded video could be shown"}); });
    return;
  }
  it->second->take();
}

// Callbacks never run inside the call that asked for them.
void AdNetwork::later(std::function<void()> fn) {
  device_.scheduler().schedule(this, "AdNetworkAnswer", 0, std::move(fn));
}

}  // namespace services

#pragma once

#include <array>
#include <memory>

#include "services/ad_network.h"

namespace config {
struct AdSettings;
}
namespace engine {
class Device;
}

namespace ads {

// The ad networks of one device, one per ad server of the deployment: the three interstitial
// networks in the mediation's adapter order and the rewarded-video network. Kept with the
// device's singletons, so they outlive every scene object that uses them.
class AdServices {
 public:
  // The placement of the menu's rewarded video.
  static constexpr const char* kRewardedPlacement = "rewardedVideo";

  static AdServices& of(engine::Device& device);

  // Creates the networks for the settings' addresses and lists them in the device's ServiceHub;
  // the video network starts fetching its first video. A network without an address asks
  // nothing and fills nothing. Done once, when the device starts.
  static void install(engine::Device& device, const config::AdSettings& settings,
                      services::AdFetchLimits limits = {});

  // What draws the ads of every network (the AdView), or nullptr.
  void setPresenter(services::AdPresenter* presenter);
  services::AdPresenter* presenter() const { return presenter_; }

 private:
  std::array<std::unique_ptr<services::AdNetwork>, 4> networks_;
  services::AdPresenter* presenter_ = nullptr;
};

}  // namespace ads

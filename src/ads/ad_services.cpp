/*
 * Creates one network for each configured ad server and shares them through the device's
 * ServiceHub. networks_ keeps ownership while the hub gets raw pointers. The presenter may come
 * before or after install: install passes on the stored one, and setPresenter updates the networks
 * that already exist.
 */
#include "ads/ad_services.h"

#include "config/ad_settings.h"
#include "engine/device.h"
#include "services/service_hub.h"

namespace ads {

AdServices& AdServices::of(engine::Device& device) { return device.singleton<AdServices>(); }

void AdServices::install(engine::Device& device, const config::AdSettings& settings,
                         services::AdFetchLimits limits) {
  AdServices& self = of(device);
  // The order matters: the hub lines below pick the networks by index, 0 to 2 for interstitials
  // and 3 for video.
  const std::array<const std::string*, 4> servers = {&settings.audienceNetworkServer, &settings.adMobServer,
                                                     &settings.chartboostServer, &settings.videoServer};
  for (std::size_t i = 0; i < servers.size(); ++i) {
    self.networks_[i] = std::make_unique<services::AdNetwork>(device, *servers[i], limits);
    self.networks_[i]->setPresenter(self.presenter_);
  }
  auto& hub = services::ServiceHub::of(device);
  hub.interstitialNetworks = {self.networks_[0].get(), self.networks_[1].get(), self.networks_[2].get()};
  hub.videoNetwork = self.networks_[3].get();
  if (hub.videoNetwork->configured()) hub.videoNetwork->loadRewardedVideo(kRewardedPlacement);
}

void AdServices::setPresenter(services::AdPresenter* presenter) {
  presenter_ = presenter;
  for (auto& network : networks_)
    if (network) network->setPresenter(presenter);
}

}  // namespace ads

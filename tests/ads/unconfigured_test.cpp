// A deployment that names no ad server: no request leaves the phone and no ad shows at any place.
#include <gtest/gtest.h>

#include "ads/ad_mob_object_controller.h"
#include "ads/ads_world.h"
#include "config/deployment_settings.h"

namespace ads::test {
namespace {

// The request log is read once at the end, so it covers the start, the menu and all nine places.
TEST(AdsUnconfigured, NoRequestAndNoAdAnywhere) {
  AdsWorld world({.houseServer = false, .audience = false, .adMob = false, .chartboost = false, .video = false});
  world.start();
  world.openMenu();
  world.run(30);
  // Places are walked by number, 0 to 8, and each gets 15 s so that an ad that comes up with a
  // delay is noticed too.
  for (int place = 0; place <= 8; ++place) {
    AdMobObjectController::ShowAd(static_cast<match::AdLocation>(place));
    world.run(15);
    EXPECT_EQ(world.shownAd(), "");
  }
  EXPECT_TRUE(world.http().requests().empty());
}

TEST(AdsSettings, AddressesAreHttpsOrLoopbackHttp) {
  // The settings every row shares. The row that adds nothing shows that they parse by themselves,
  // so a refusal in another row comes from the lines it adds.
  const std::string base = "PhotonAppID = 5d3c0b7e-6f1a-4c2e-9b8d-2a7f4e1c9a01\n"
                           "PhotonChatID = 9a1e4b2c-3d5f-4e6a-8b7c-1d2e3f4a5b60\n"
                           "PlayFabTitleID = DEV01\n"
                           "adMobAndroidID = ca-app-pub-0000000000000000/0000000000\n";
  const std::pair<std::string, bool> rows[] = {
      {"", true},
      {"AdServerAdMob = https://ads.example.com/ads\n", true},
      {"AdServerAdMob = http://127.0.0.1:4747/ads\n", true},
      {"AdServerAdMob = http://localhost:4747/ads\n", true},
      {"AdServerAdMob = http://ads.example.com/ads\n", false},
      {"AdServerAdMob = http://ads.example.com/ads\nAdServerPlainHttp = yes\n", true},
      {"AdServerVideo = ftp://127.0.0.1/ads\n", false},
      {"AdServerVideo = https://\n", false},
      {"AdServerPlainHttp = maybe\n", false},
      {"HouseAdsServer = http://127.0.0.1:4747/ServerVarnok/\n", true},
      {"HouseAdsServer = http://127.0.0.1:4747/elsewhere/\n", false},
      {"HouseAdsServer = http://127.0.0.1.example.com/ServerVarnok/\n", false},
  };
  for (const auto& [lines, accepted] : rows) {
    SCOPED_TRACE(lines);
    std::string error;
    const auto settings = config::DeploymentSettings::parse(base + lines, error);
    EXPECT_EQ(settings.has_value(), accepted) << error;
  }
}

}  // namespace
}  // namespace ads::test

// The ad of the results window after a whole match against bots: with no ad server configured
// nothing is asked and the results window opens; with one, its ad shows over the results.
#include <gtest/gtest.h>

#include "ads/ad_mob_object_controller.h"
#include "ads/ad_server_http.h"
#include "ads/ad_services.h"
#include "ads/ad_view.h"
#include "ads/ads_scene.h"
#include "ads/ads_world.h"
#include "app/ludo_sim_match.h"
#include "config/ad_settings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/table_http.h"
#include "game/game_finish_window_controller.h"
#include "game/game_gui_controller.h"

namespace ads::test {
namespace {

// Builds the ad objects on the phone as the start scene does and names `server` (or none).
void prepareAds(const std::string& server, server::AdFolders* folders) {
  engine::Device& phone = engine::Device::current();
  if (folders) {
    auto http = std::make_unique<AdServerHttp>(phone);
    http->mount(kAudience, *folders);
    phone.setHttp(std::move(http));
  }
  config::AdSettings settings;
  settings.audienceNetworkServer = server;
  AdServices::install(phone, settings);
  engine::GameObject& root = phone.createRoot("DialogGUIController");
  phone.dontDestroyOnLoad(root);
  buildAdObjects(root).Init();
}

app::SimMatch::Options botMatch(std::function<void(int, match::GameManager&)> prepare) {
  app::SimMatch::Options o;
  o.seed = 11;
  o.seats = 2;
  o.humans = 1;
  o.type = match::MyGameType::TwoPlayer;
  o.prepare = std::move(prepare);
  return o;
}

bool resultsShown(app::SimMatch& m) {
  auto* window = m.controller(0).GameFinishWindow->getComponent<game::GameFinishWindowController>();
  return window->Window->activeInHierarchy();
}

TEST(ResultsAd, UnconfiguredAsksNothingAndTheResultsWindowOpens) {
  app::SimMatch m(botMatch([](int, match::GameManager&) { prepareAds("", nullptr); }));
  const auto result = m.play();
  ASSERT_TRUE(result.completed);
  engine::DeviceScope scope(m.device(0));
  EXPECT_TRUE(resultsShown(m));
  EXPECT_FALSE(m.device(0).find("DialogGUIController")->getComponent<AdView>()->showing());
  auto* http = dynamic_cast<engine::TableHttp*>(&m.device(0).http());
  ASSERT_NE(http, nullptr);
  EXPECT_TRUE(http->requests().empty());
}

TEST(ResultsAd, AConfiguredNetworksAdShowsOverTheResults) {
  ScratchFolder folder;
  folder.write("a.png", pngPicture(40, 60));
  folder.write("creatives.txt", "a.png https://example.com/a\n");
  std::string error;
  auto folders = server::AdFolders::open(folder.path(), {}, error);
  ASSERT_TRUE(folders) << error;
  app::SimMatch m(botMatch([&](int, match::GameManager&) { prepareAds(kAudience + "/ads", &*folders); }));
  const auto result = m.play();
  ASSERT_TRUE(result.completed);
  engine::DeviceScope scope(m.device(0));
  EXPECT_TRUE(resultsShown(m));
  EXPECT_TRUE(m.device(0).find("DialogGUIController")->getComponent<AdView>()->showing());
}

}  // namespace
}  // namespace ads::test

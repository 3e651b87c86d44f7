// The interstitial mediation over in-process ad servers on virtual time: the network order, the
// two display types, networks that fail in every way, and the switches of the ad places.
#include <gtest/gtest.h>

#include "ads/ad_mob_object_controller.h"
#include "ads/ad_view.h"
#include "ads/ads_controller.h"
#include "ads/ads_world.h"
#include "ads/chartboost_ad_network.h"
#include "ads/facebook_audience_ad_network.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace ads::test {
namespace {

using match::AdLocation;

// The adapter behind each entry of the order, by its server's picture ("" for none).
std::vector<std::string> orderOf(AdsController& ads) {
  // Names follow the adapter's place in networksInit(): index 0 is "a", 1 is "b", 2 is "c",
  // matching the pictures a.png to c.png. An entry that matches no adapter keeps the empty name.
  std::vector<std::string> names;
  for (auto* network : AdsController::statics().networks) {
    std::string name;
    for (std::size_t i = 0; i < ads.networksInit().size(); ++i)
      if (network == ads.networksInit()[i].get()) name = std::string(1, char('a' + i));
    names.push_back(name);
  }
  return names;
}

struct OrderRow {
  std::string order;
  std::vector<std::string> networks;
  int active;
  bool refused;
};

// Each number is the rank of the network at that position: "2;0;1" puts a second, leaves b out and
// puts c first, giving c, a. A rank above 3, a repeated rank, a gap as in 1;3;0, a non-number or a
// wrong count of fields refuses all of it, with three empty entries instead of a partial list. A
// rank of -1 counts as off, like 0.
TEST(AdsOrder, BuildsTheListOrRefusesTheWholeOrder) {
  const OrderRow rows[] = {
      {"1;2;3", {"a", "b", "c"}, 3, false}, {"0;1;2", {"b", "c", ""}, 2, false},
      {"2;0;1", {"c", "a", ""}, 2, false},  {"3;1;2", {"b", "c", "a"}, 3, false},
      {"0;0;0", {"", "", ""}, 0, false},    {"4;1;2", {"", "", ""}, 0, true},
      {"1;1;2", {"", "", ""}, 0, true},     {"1;x;2", {"", "", ""}, 0, true},
      {"1;3;0", {"", "", ""}, 0, true},     {"1;2", {"", "", ""}, 0, true},
      {"1;2;3;", {"", "", ""}, 0, true},    {"-1;1;2", {"b", "c", ""}, 2, false},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.order);
    AdsWorld world;
    world.start();
    // Clears what start() logged, so the messages checked below can only come from this parse.
    world.device().log().clear();
    world.mediation().parseStringAndSortNetworks(row.order);
    const auto networks = orderOf(world.mediation());
    EXPECT_EQ(networks, row.networks);
    EXPECT_EQ(AdsController::statics().activeNetworks, row.active);
    EXPECT_EQ(world.device().log().contains("Error parsing configuration file:\n"), row.refused);
    EXPECT_TRUE(world.device().log().contains("Parsing mediation networks"));
  }
}

TEST(AdsOrder, OnlyTheNetworksInTheOrderStart) {
  AdsWorld world({.order = "0;1;0"});
  world.start();
  world.run(3);
  EXPECT_EQ(world.http().count(kAudience), 0);
  EXPECT_EQ(world.http().count(kChartboost), 0);
  EXPECT_EQ(world.http().count(kAdMob + "/ads/creative"), 1);
  world.showAd(AdLocation::StoreWindow);
  EXPECT_EQ(world.shownAd(), "b.png");
}

TEST(AdsOrder, ARefusedOrderShowsNothingAndAsksNothing) {
  AdsWorld world({.order = "1;1;2"});
  world.start();
  world.run(3);
  // With no network started, none reports a loaded ad and ShowAd would stop early; setting the
  // flag by hand lets the request reach the mediation.
  world.house().loadedAdmob = true;
  world.showAd(AdLocation::StoreWindow);
  world.run(20);
  EXPECT_EQ(world.shownAd(), "");
  for (const auto& origin : {kAudience, kAdMob, kChartboost}) EXPECT_EQ(world.http().count(origin), 0);
}

// Both networks have a fresh ad each time, so the change from a to b comes from taking turns and
// not from one being empty.
TEST(AdsDisplay, SequenceAlternatesBetweenTwoReadyNetworks) {
  AdsWorld world({.order = "1;2;0"});
  world.start();
  world.run(3);
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    world.showAd(AdLocation::StoreWindow);
    shown.push_back(world.shownAd());
    world.closeAd();
    world.run(3);  // the closed network loads its next ad
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"a.png", "b.png", "a.png", "b.png"}));
}

// The first network loads again before each request, so b.png gets no turn.
TEST(AdsDisplay, FallbackAlwaysStartsWithTheFirstNetwork) {
  AdsWorld world({.order = "1;2;0"});
  world.start([](AdsController& ads) { ads.displayType = AdsController::DisplayType::FALLBACK; });
  world.run(3);
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    world.showAd(AdLocation::StoreWindow);
    shown.push_back(world.shownAd());
    world.closeAd();
    world.run(3);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"a.png", "a.png", "a.png"}));
}

// Ways for a server to fail. breakServer() puts one in place and has to be called before start(),
// when the networks begin to load.
enum class Fault { NoFill, Silent, Late, NotAPicture, HugePicture, UnsafeLink, Refused };

void breakServer(AdsWorld& world, const std::string& origin, const std::string& picture, Fault fault) {
  switch (fault) {
    case Fault::NoFill:
      // An empty list leaves the server no ad to offer. The remount makes it read the folder
      // again, since it was opened with the old list.
      world.folder(origin).write("creatives.txt", "");
      return world.remount(origin);
    case Fault::Silent:
      return world.http().setDelay(origin, std::nullopt);
    case Fault::Late:
      // Thirty seconds is longer than the failing-network test's 12 s of loading plus 11 s after
      // the request, so a reply to the first load lands in its final 60 s, when nothing may pop
      // up.
      return world.http().setDelay(origin, 30.0);
    case Fault::NotAPicture:
      world.folder(origin).write(picture, "<html>not a picture</html>");
      return;
    case Fault::HugePicture: {
      // A small file declaring 30000 × 30000 pixels: refused before any pixel is decoded.
      std::string bytes = pngPicture(2, 2);
      // 0x7530 is 30000; PNG stores the width at byte 16 and the height at byte 20, both
      // big-endian.
      const unsigned char side[4] = {0, 0, 0x75, 0x30};
      bytes.replace(16, 4, reinterpret_cast<const char*>(side), 4);
      bytes.replace(20, 4, reinterpret_cast<const char*>(side), 4);
      world.folder(origin).write(picture, bytes);
      return;
    }
    case Fault::UnsafeLink:
      // The unit is part of the planted address and differs by network; the tests use this fault
      // and Refused with kAudience and kChartboost only. The reply names the real picture, so the
      // link alone is what must get it refused.
      world.http().answer(origin + "/ads/creative?unit=" + (origin == kChartboost ? "default" : "audience-interstitial"),
                          {200, R"x({"picture":")x" + picture + R"x(","link":"javascript:alert(1)"})x", ""});
      return;
    case Fault::Refused:
      world.http().answer(origin + "/ads/creative?unit=" + (origin == kChartboost ? "default" : "audience-interstitial"),
                          {404, "", ""});
      return;
  }
}

// Whatever goes wrong with the network asked first, the next one shows its ad, every network is
// asked once by the request, and nothing pops up later.
TEST(AdsDisplay, AFailingNetworkHandsTheRequestOnOnce) {
  const Fault faults[] = {Fault::NoFill,      Fault::Silent,     Fault::Late,    Fault::NotAPicture,
                          Fault::HugePicture, Fault::UnsafeLink, Fault::Refused};
  for (const bool chartboostFirst : {false, true}) {
    for (const Fault fault : faults) {
      SCOPED_TRACE(std::to_string(static_cast<int>(fault)) + (chartboostFirst ? " chartboost first" : ""));
      // "2;3;1" asks c, then a, then b; "1;2;0" asks a, then b. The picture expected below is the
      // second in line.
      AdsWorld world({.order = chartboostFirst ? "2;3;1" : "1;2;0"});
      const std::string failing = chartboostFirst ? kChartboost : kAudience;
      breakServer(world, failing, chartboostFirst ? "c.png" : "a.png", fault);
      world.start();
      world.run(12);
      world.house().loadedAdmob = true;
      // Loading ahead may already have asked, so only requests after this point count. Zero is
      // fine too, for a network that doesn't fetch on show.
      const int before = world.http().count(failing + "/ads/creative");
      world.showAd(AdLocation::StoreWindow);
      world.run(11);  // past the fetch deadline of a network that fetches on show
      EXPECT_EQ(world.shownAd(), chartboostFirst ? "a.png" : "b.png");
      EXPECT_LE(world.http().count(failing + "/ads/creative") - before, 1);
      world.closeAd();
      // A minute more gives late replies time to arrive; with the ad closed they must not put up
      // another.
      world.run(60);
      EXPECT_EQ(world.shownAd(), "");
      EXPECT_EQ(world.openedUrls().size(), 0u);
    }
  }
}

TEST(AdsDisplay, NoNetworkReadyAsksEachOnceAndShowsNothing) {
  AdsWorld world;
  for (const auto& [origin, picture] : {std::pair{kAudience, "a.png"}, {kAdMob, "b.png"}, {kChartboost, "c.png"}})
    breakServer(world, origin, picture, Fault::NoFill);
  world.start();
  world.run(3);
  world.house().loadedAdmob = true;
  const int before = world.http().count("/ads/creative");
  world.showAd(AdLocation::StoreWindow);
  world.run(30);
  EXPECT_EQ(world.shownAd(), "");
  // One new request per network, 3 in all: a single ShowAd tries none of them twice.
  EXPECT_EQ(world.http().count("/ads/creative") - before, 3);
}

TEST(AdsPlaces, EachPlaceFollowsItsSwitch) {
  const std::pair<AdLocation, bool AdsController::*> places[] = {
      {AdLocation::GameStart, &AdsController::ShowAdOnMenuScene},
      {AdLocation::GameOver, &AdsController::ShowAdOnGameOver},
      {AdLocation::LevelComplete, &AdsController::ShowAdOnLevelFinish},
      {AdLocation::Pause, &AdsController::ShowAdOnPause},
      {AdLocation::FacebookFriends, &AdsController::ShowAdOnFacebookFriends},
      {AdLocation::GameFinishWindow, &AdsController::ShowAdOnGameFinishWindow},
      {AdLocation::StoreWindow, &AdsController::ShowAdOnStoreWindow},
      {AdLocation::GamePropertiesWindow, &AdsController::ShowAdOnGamePropertiesWindow},
      {AdLocation::LeaderboardsWindow, &AdsController::ShowAdOnLeaderboardsWindow},
  };
  for (const auto& [place, flag] : places) {
    for (const bool on : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(place)) + (on ? " on" : " off"));
      AdsWorld world;
      // The init-capture gives the lambda its own copy of the member pointer; plain capture of a
      // structured binding was not allowed before C++20.
      world.start([&, flag = flag](AdsController& ads) { ads.*flag = on; });
      world.run(3);
      world.showAd(place);
      EXPECT_EQ(world.shownAd(), on ? "a.png" : "");
      // A switched-off place isn't counted as an attempt, so it does not use up a house-ad slot.
      EXPECT_EQ(world.house().showAttempts, on ? 1 : 0);
    }
  }
}

TEST(AdsPlaces, FirstMenuVisitSkipsTheAdWhenAskedTo) {
  // Without a house server no house ad can cover what is tested here: the network's ad is skipped
  // on the first visit and shown on the second.
  AdsWorld world({.houseServer = false});
  world.start([](AdsController& ads) { ads.loadAdInMenuAfterStart = false; });
  world.run(3);
  world.openMenu();
  world.run(1);
  EXPECT_EQ(world.shownAd(), "");
  EXPECT_TRUE(world.device().log().contains("Skip AD on game start"));
  world.openGame();
  world.openMenu();
  world.run(1);
  EXPECT_EQ(world.shownAd(), "a.png");
  EXPECT_TRUE(world.device().log().contains("Load AD Game start"));
}

TEST(AdsPlaces, NothingShowsBeforeSomeNetworkLoadedAnAd) {
  AdsWorld world;
  for (const auto& origin : {kAudience, kAdMob, kChartboost}) world.http().setDelay(origin, 4.0);
  world.start();
  // This request comes before any server has replied: it shows nothing and isn't counted.
  world.showAd(AdLocation::StoreWindow);
  EXPECT_EQ(world.shownAd(), "");
  EXPECT_EQ(world.house().showAttempts, 0);
  world.run(9);  // the answer and then the picture, 4 s each
  world.showAd(AdLocation::StoreWindow);
  EXPECT_EQ(world.shownAd(), "a.png");
}

TEST(AdsPlaces, OneFullScreenAdAtATime) {
  AdsWorld world;
  world.start();
  world.run(3);
  world.showAd(AdLocation::StoreWindow);
  ASSERT_EQ(world.shownAd(), "a.png");
  world.showAd(AdLocation::LeaderboardsWindow);
  EXPECT_EQ(world.shownAd(), "a.png");
  // Still 1: the second request was turned away before being counted.
  EXPECT_EQ(world.house().showAttempts, 1);
}

TEST(AdsView, ATapOpensTheCreativesLinkThroughTheDevice) {
  AdsWorld world;
  world.start();
  world.run(3);
  world.showAd(AdLocation::StoreWindow);
  world.view().openLink();
  EXPECT_EQ(world.openedUrls(), (std::vector<std::string>{"https://example.com/a.png"}));
}

TEST(AdsLifetime, DestroyingTheMediationReleasesEveryNetwork) {
  AdsWorld world({.order = "0;1;2"});
  world.start();
  world.run(3);
  // The list in statics() holds plain pointers to adapters that the controller owns, and it
  // outlives the controller, so destruction has to empty it. world.mediation() must not be used
  // after this, as the object it looks up is gone.
  world.mediation().gameObject().destroy();
  world.run(1);
  EXPECT_TRUE(world.device().log().contains("InterstitialAdTest was destroyed!"));
  EXPECT_TRUE(AdsController::statics().networks.empty());
}

}  // namespace
}  // namespace ads::test

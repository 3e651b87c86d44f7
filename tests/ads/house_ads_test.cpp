// The house ads: the server's answer read strictly, the menu-start house ad, the house-ad slots
// among the requests, the dialog's buttons, and every way the answer or the picture can be bad.
#include <gtest/gtest.h>

#include <limits>

#include "ads/ad_mob_object_controller.h"
#include "ads/ad_mob_object_singleton.h"
#include "ads/ads_controller.h"
#include "ads/ads_world.h"
#include "ads/house_ad_answer.h"
#include "ads/house_ads_controller_disable_panel.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/prefs.h"

namespace ads::test {
namespace {

using match::AdLocation;

struct AnswerRow {
  std::string text;
  bool read;
};

// The accepted rows allow a missing line end, a carriage return before it, and extra fields after
// the numbers. Numbers must be at least 1 and fit an int, so 0-4, the empty part in 1--9 and
// 99999999999 are refused. The id needs a dot but neither '/' nor '..', since it becomes part of
// the picture's path and the store link.
TEST(HouseAdAnswer, ReadsOnlyTheExactForm) {
  const std::string big(5000, '1');
  const AnswerRow rows[] = {
      {"API_DATA_BEGIN|com.example.puzzle;1-4-9|API_DATA_END\n", true},
      {"API_DATA_BEGIN|com.example.puzzle;1-4-9;more;fields|API_DATA_END\n", true},
      {"API_DATA_BEGIN|com.example.puzzle;7|API_DATA_END\r\n", true},
      {"API_DATA_BEGIN|com.example.puzzle;1-4-9|API_DATA_END", true},  // no line end
      {"API_DATA_BEGIN|com.example.puzzle;1-4-9\n", false},             // no end marker
      {"junk API_DATA_BEGIN|com.example.puzzle;1-4-9|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example.puzzle|API_DATA_END\n", false},  // no numbers field
      {"API_DATA_BEGIN|com.example.puzzle;1-x-9|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example.puzzle;1--9|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example.puzzle;0-4|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example.puzzle;-4|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example.puzzle;99999999999|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example.puzzle;" + big + "|API_DATA_END\n", false},
      {"API_DATA_BEGIN|../x;1|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com..x;1|API_DATA_END\n", false},
      {"API_DATA_BEGIN|puzzle;1|API_DATA_END\n", false},
      {"API_DATA_BEGIN|com.example/x;1|API_DATA_END\n", false},
  };
  for (const AnswerRow& row : rows) {
    // Cut to 80 characters, or the row with 5000 digits would flood a failure message.
    SCOPED_TRACE(row.text.substr(0, 80));
    std::string error;
    const auto answer = HouseAdAnswer::parse(row.text, error);
    EXPECT_EQ(answer.has_value(), row.read) << error;
  }
  std::string error;
  const auto answer = HouseAdAnswer::parse("API_DATA_BEGIN|com.example.puzzle;1-4-9|API_DATA_END\n", error);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->storeAppID, "com.example.puzzle");
  EXPECT_EQ(answer->frames, (std::vector<std::string>{"1", "4", "9"}));
  EXPECT_EQ(answer->adsShowed, (std::vector<int>{1, 4, 9}));
}

// The menu-start ad waits for the download, so the tests let it finish first.
void startAndDownload(AdsWorld& world, const std::function<void(AdsController&)>& configure = {}) {
  world.start(configure);
  world.run(5);
}

TEST(HouseAds, MenuStartAdOncePerMenuLoad) {
  AdsWorld world;
  startAndDownload(world);
  EXPECT_EQ(world.house().storeAppID, "com.example.puzzle");
  EXPECT_EQ(world.house().adsShowed, (std::vector<int>{1, 4, 9}));
  world.openMenu();
  world.run(0.5);
  EXPECT_EQ(world.shownAd(), "house");
  EXPECT_EQ(world.house().hShowed, true);
  // The dialog ignores closeAd() in its first two seconds, so the test waits until about three
  // have passed.
  world.run(2.5);
  world.closeAd();
  world.house().LoadHouse();  // asked again in the same menu: no second one
  world.run(1);
  EXPECT_EQ(world.shownAd(), "");
  world.openGame();
  world.openMenu();
  world.run(0.5);
  EXPECT_EQ(world.shownAd(), "house");
  EXPECT_TRUE(AdMobObjectSingleton::Instance().houseAdDisplayed);
}

// Every listed number is a house-ad slot of ShowAd, the first one too (the menu start's own house
// ad is LoadHouse's).
TEST(HouseAds, HouseAdsAtTheListedRequestsWhenNotMyGame) {
  for (const bool myGame : {false, true}) {
    SCOPED_TRACE(myGame ? "myGame" : "not myGame");
    // With one network in the order, a request outside a house-ad slot can only show a.png.
    AdsWorld world({.order = "1;0;0"});
    startAndDownload(world);
    world.house().myGame = myGame;
    std::vector<std::string> shown;
    for (int request = 1; request <= 10; ++request) {
      world.showAd(AdLocation::StoreWindow);
      shown.push_back(world.shownAd());
      // The first wait gets past the two seconds in which the house ad can't be closed; the second
      // lets the network load its next ad, without which the following request would have nothing
      // to show.
      world.run(2.5);
      world.closeAd();
      world.run(3);
    }
    // With the list 1-4-9, requests 1, 4 and 9 show the house ad; with myGame set, those same
    // requests go to the network and the list is a.png ten times.
    const std::string h = myGame ? "a.png" : "house";
    EXPECT_EQ(shown, (std::vector<std::string>{h, "a.png", "a.png", h, "a.png", "a.png", "a.png", "a.png", h,
                                               "a.png"}));
  }
}

// The house ad has been downloaded and myGame is off, yet without a network no network ad gets
// loaded, and ShowAd gives up before counting. Nine requests would have passed slots 1, 4 and 9,
// but showAttempts is still 0.
TEST(HouseAds, NoneBeforeANetworkLoadedAnAd) {
  AdsWorld world({.audience = false, .adMob = false, .chartboost = false});
  startAndDownload(world);
  world.house().myGame = false;
  for (int request = 1; request <= 9; ++request) world.showAd(AdLocation::StoreWindow);
  EXPECT_EQ(world.shownAd(), "");
  EXPECT_EQ(world.house().showAttempts, 0);
}

TEST(HouseAds, NoMenuStartAdForTheRunningAppItself) {
  AdsWorld world({.houseLine = "com.ludo.qorvi.new2020;1-4-9"});
  startAndDownload(world);
  world.openMenu();
  world.run(1);
  EXPECT_NE(world.shownAd(), "house");
}

TEST(HouseAds, OneDownloadPerProcess) {
  AdsWorld world;
  startAndDownload(world);
  world.house().Init();
  for (int visit = 0; visit < 3; ++visit) {
    world.openMenu();
    world.run(3);
    world.closeAd();
    world.openGame();
  }
  EXPECT_EQ(world.http().count("/default.php?os=android&calling_app=android"), 1);
  EXPECT_EQ(world.http().count("/ServerVarnok/Android_PNG/Portrait/com.example.puzzle.png"), 1);
  EXPECT_EQ(world.http().count(kHouse + "/ServerVarnok//default.php?"), 1);
}

// Number 1 isn't in 2-4, so the first menu start shows no house ad and HouseTryLoad records the
// try.
TEST(HouseAds, MenuStartAdNotDueCountsATry) {
  AdsWorld world({.houseLine = "com.example.puzzle;2-4"});
  startAndDownload(world);
  world.openMenu();
  world.run(1);
  EXPECT_NE(world.shownAd(), "house");
  EXPECT_EQ(world.device().prefs().getInt("HouseTryLoad"), 1);
}

TEST(HouseAds, AMenuWithoutAnyDownloadDoesNotWait) {
  AdsWorld world({.houseServer = false});
  world.start();
  world.openMenu();
  // The try is counted within 0.2 s, so the menu doesn't sit out a wait for a download that was
  // not started.
  world.run(0.2);
  EXPECT_EQ(world.device().prefs().getInt("HouseTryLoad"), 1);
  EXPECT_EQ(world.http().count("ServerVarnok"), 0);
}

TEST(HouseAds, ALatePictureNeverCoversAnotherScreen) {
  AdsWorld world;
  world.http().setDelay(kHouse, 4.0);
  world.start();
  world.openMenu();  // the answer comes at 6 s, the picture at 10 s
  world.run(1);
  world.openGame();
  world.run(20);
  EXPECT_NE(world.shownAd(), "house");
  // The picture did arrive and is usable, so the ad stayed away because the menu was gone and not
  // because the download failed.
  EXPECT_TRUE(world.house().pictureValid());
}

TEST(HouseAdDialog, ButtonsWaitTwoSecondsThenStoreAndCloseAct) {
  AdsWorld world;
  startAndDownload(world);
  world.device().audioVolume = 0.7;
  world.openMenu();
  world.run(0.5);
  ASSERT_EQ(world.shownAd(), "house");
  EXPECT_EQ(world.device().audioVolume, 0);
  // Half a second in, both buttons are still dead: no link is opened and the ad stays.
  world.house().openAppStore();
  world.house().closeAd();
  EXPECT_EQ(world.shownAd(), "house");
  EXPECT_TRUE(world.openedUrls().empty());
  world.run(2);
  world.house().openAppStore();
  EXPECT_EQ(world.openedUrls(),
            (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.example.puzzle"}));
  // Showing the ad muted the device to 0; closing puts back the volume it had before.
  world.house().closeAd();
  EXPECT_EQ(world.shownAd(), "");
  EXPECT_EQ(world.device().audioVolume, 0.7);
}

TEST(HouseAdDialog, BackKeyClosesAndRestoresTheVolume) {
  AdsWorld world;
  startAndDownload(world);
  world.device().audioVolume = 0.4;
  world.openMenu();
  world.run(0.5);
  ASSERT_EQ(world.shownAd(), "house");
  // The back key isn't held back by the two-second wait of the buttons: it closes the ad after
  // little more than half a second.
  world.device().pressBackKey();
  world.run(0.1);
  EXPECT_EQ(world.shownAd(), "");
  EXPECT_EQ(world.device().audioVolume, 0.4);
}

TEST(HouseAdDialog, ARequestWhileItIsUpLeavesTheVolumeAlone) {
  AdsWorld world;
  startAndDownload(world);
  world.device().audioVolume = 0.9;
  world.openMenu();  // the house ad, then the menu's own request, which must not stack on it
  world.run(0.5);
  ASSERT_EQ(world.shownAd(), "house");
  // If this request saved the volume again it would save the muted 0, and closing would restore 0
  // instead of 0.9.
  world.showAd(AdLocation::StoreWindow);
  world.run(2);
  world.closeAd();
  EXPECT_EQ(world.shownAd(), "");
  EXPECT_EQ(world.device().audioVolume, 0.9);
}

// The first four spoil the answer, the last three the picture it leads to.
enum class Bad { NoEndMarker, BadNumbers, UnsafeId, NotFound, NotAPicture, TooBig, HugeDeclared };

TEST(HouseAds, BadAnswersAndPicturesShowNothingAndNetworksGoOn) {
  const Bad cases[] = {Bad::NoEndMarker, Bad::BadNumbers, Bad::UnsafeId,    Bad::NotFound,
                       Bad::NotAPicture, Bad::TooBig,     Bad::HugeDeclared};
  const std::string answerUrl = kHouse + "/ServerVarnok//default.php?os=android&calling_app=android";
  const std::string pictureUrl = kHouse + "/ServerVarnok/Android_PNG/Portrait/com.example.puzzle.png";
  for (const Bad bad : cases) {
    SCOPED_TRACE(static_cast<int>(bad));
    AdsWorld world({.order = "1;0;0"});
    auto& http = world.http();
    // The bad replies are planted before startAndDownload(), because the download begins there and
    // isn't repeated later.
    switch (bad) {
      case Bad::NoEndMarker: http.answer(answerUrl, {200, "API_DATA_BEGIN|com.example.puzzle;1-4-9\n", ""}); break;
      case Bad::BadNumbers: http.answer(answerUrl, {200, "API_DATA_BEGIN|com.example.puzzle;1-4x-9|API_DATA_END\n", ""}); break;
      case Bad::UnsafeId: http.answer(answerUrl, {200, "API_DATA_BEGIN|../x;1-4-9|API_DATA_END\n", ""}); break;
      case Bad::NotFound: http.answer(answerUrl, {404, "", ""}); break;
      case Bad::NotAPicture: http.answer(pictureUrl, {200, "GIF89a not a png", ""}); break;
      case Bad::TooBig: http.answer(pictureUrl, {200, std::string(AdMobObjectController::kMaxPictureBytes + 1, 'x'), ""}); break;
      case Bad::HugeDeclared: {
        // In a PNG the width is the big-endian number at byte 16 and the height the one at byte
        // 20, after the 8-byte signature and the header chunk's length and type. Changing these
        // makes a tiny file declare a huge picture.
        std::string bytes = pngPicture(2, 2);
        const unsigned char side[4] = {0, 0x01, 0x86, 0xA0};  // 100000 pixels a side
        bytes.replace(16, 4, reinterpret_cast<const char*>(side), 4);
        bytes.replace(20, 4, reinterpret_cast<const char*>(side), 4);
        http.answer(pictureUrl, {200, bytes, ""});
        break;
      }
    }
    startAndDownload(world);
    // Allows house ads in their slots, so that seeing a.png instead comes from the bad reply and
    // not from myGame.
    world.house().myGame = false;
    world.openMenu();  // request 1: no house ad at the menu start, the network's instead
    world.run(1);
    EXPECT_EQ(world.shownAd(), "a.png");
    EXPECT_FALSE(world.house().pictureValid());
    // Request 4 is a slot of the list 1-4-9, so this also covers ShowAd's own house ads.
    for (int request = 2; request <= 4; ++request) {
      world.closeAd();
      world.run(3);
      world.showAd(AdLocation::StoreWindow);
      EXPECT_EQ(world.shownAd(), "a.png");
    }
    world.run(3);
    world.house().openAppStore();
    EXPECT_TRUE(world.openedUrls().empty());
    EXPECT_EQ(http.count("../x"), 0);
  }
}

TEST(HouseAds, CountersStopAtTheirLargestValue) {
  // A list without 1 sends the menu start down the path that counts a try, so HouseTryLoad is
  // exercised too.
  AdsWorld world({.houseLine = "com.example.puzzle;2"});
  startAndDownload(world);
  // One step past the largest int would be signed overflow; the counters must stay put while the
  // network's ad still shows.
  world.house().showAttempts = std::numeric_limits<int>::max();
  world.mediation().displayCount = std::numeric_limits<int>::max();
  world.mediation().menuLoadCount = std::numeric_limits<int>::max();
  world.device().prefs().setInt("HouseTryLoad", std::numeric_limits<int>::max());
  world.openMenu();
  world.run(1);
  EXPECT_EQ(world.house().showAttempts, std::numeric_limits<int>::max());
  EXPECT_EQ(world.mediation().displayCount, std::numeric_limits<int>::max());
  EXPECT_EQ(world.mediation().menuLoadCount, std::numeric_limits<int>::max());
  EXPECT_EQ(world.device().prefs().getInt("HouseTryLoad"), std::numeric_limits<int>::max());
  EXPECT_EQ(world.shownAd(), "a.png");
}

// Calls 1 and 3 do nothing, calls 2 and 4 hide the panel. Switching it on by hand in between is
// not a call and doesn't shift the count.
TEST(HouseAdsPanel, DisableHidesOnEverySecondCall) {
  testing_support::TestDevice phone;
  engine::GameObject& panel = phone->createRoot("Panel");
  auto& disabler = panel.addComponent<HouseAdsControllerDisablePanel>();
  disabler.disable();
  EXPECT_TRUE(panel.activeSelf());
  disabler.disable();
  EXPECT_FALSE(panel.activeSelf());
  panel.setActive(true);
  disabler.disable();
  EXPECT_TRUE(panel.activeSelf());
  disabler.disable();
  EXPECT_FALSE(panel.activeSelf());
}

}  // namespace
}  // namespace ads::test

// The rewarded video from end to end: a guest signed in through the start scene against the
// in-process server taps the menu's video button, the video network named in the deployment
// settings fetches from a test ad server (prompt, late or silent), the view runs on screen, and
// the coins reach both the menu and the server's record: once for a whole view, never for a
// video skipped, failed, timed out or not configured.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "account/sign_in_world.h"
#include "ads/ad_server_http.h"
#include "ads/ad_services.h"
#include "ads/ads_world.h"
#include "config/ad_settings.h"
#include "config/deployment_settings.h"
#include "config/static_strings.h"
#include "server/ads/ad_folders.h"
#include "sim/outcome.h"

namespace ads::test {
namespace {

using account::test::Phone;
using account::test::SignInWorld;

// What the video's ad server does.
// SilentThenBack: silent until the test is in the menu, prompt from then on.
enum class VideoServer { Serves, NoFill, BadPicture, NotFound, Silent, SilentThenBack, Late, Unset };
// What the player does once the watch button is tapped.
enum class Viewing {
  NotShown,           // no video comes up
  WholeOnTheNextTap,  // nothing comes up, then a whole view after watch is tapped again
  Whole,              // lets the video run to its end
  WholeTappingAgain,  // taps the video button and watch again while it runs, to its end
  TwoWhole,           // a whole view, then a whole view of the next video
  ClosedEarly,        // closes it after 2 of its 5 s
};

struct VideoCoinsCase {
  const char* what;
  VideoServer server;
  bool houseAdUp;  // the house ad of the menu start is on screen when watch is tapped
  Viewing viewing;
  int coinsAdded;
  const char* coinsLabel;
  const char* logLine;  // the outcome's log line; none when no video ever shows
};

void PrintTo(const VideoCoinsCase& c, std::ostream* os) { *os << c.what; }

constexpr int kViewSeconds = 5;
constexpr const char* kVideoPicture = "url:http://127.0.0.1:9104/ads/pictures/video.png";

// The deployment settings of the phone: its service identifiers, and the video server (and the
// house-ads server) at the test's origins.
std::string settingsText(const VideoCoinsCase& c) {
  std::string text = std::string("PhotonAppID = ") + account::test::kRoomsAppId + "\n" +
                     "PhotonChatID = " + account::test::kChatAppId + "\n" +
                     "PlayFabTitleID = DEV01\nadMobAndroidID = ca-app-pub-0000000000000000/0000000000\n";
  if (c.server == VideoServer::NotFound) text += "AdServerVideo = " + kVideo + "/elsewhere\n";
  if (c.server != VideoServer::NotFound && c.server != VideoServer::Unset)
    text += "AdServerVideo = " + kVideo + "/ads\n";
  if (c.houseAdUp) text += "HouseAdsServer = " + kHouse + "/ServerVarnok/\n";
  return text;
}

class VideoCoins : public ::testing::TestWithParam<VideoCoinsCase> {
 protected:
  VideoCoins() {
    config::StaticStrings::PhotonAppID = account::test::kRoomsAppId;
    config::StaticStrings::PhotonChatID = account::test::kChatAppId;
    const VideoCoinsCase& c = GetParam();
    writeFolders(c);
    std::string error;
    const auto settings = config::DeploymentSettings::parse(settingsText(c), error);
    EXPECT_TRUE(settings) << error;
    if (settings) config::AdSettings::active() = settings->ads;
    phone_ = &world_.start("ann", [this, &c](Phone& phone) {
      auto http = std::make_unique<AdServerHttp>(*phone.device);
      http_ = http.get();
      http_->mount(kVideo, *video_);
      if (house_) http_->mount(kHouse, *house_);
      if (c.server == VideoServer::Silent || c.server == VideoServer::SilentThenBack)
        http_->setDelay(kVideo, std::nullopt);
      if (c.server == VideoServer::Late) http_->setDelay(kVideo, 12.0);  // past the 10 s deadline
      phone.device->setHttp(std::move(http));
      AdServices::install(*phone.device, config::AdSettings::active());
    });
    EXPECT_TRUE(phone_->tap("LoginSplash/LoginCanvas/GuestLoginButton"));
    EXPECT_TRUE(world_.reachMenu(*phone_));
    world_.run(0.5);
    EXPECT_TRUE(phone_->tap("MenuScene/DataProtection/Dialog/DeclineButton"));
    // Time for the fetches (and the deadline of a silent or late server) before the tap.
    world_.run(15);
    if (c.server == VideoServer::SilentThenBack) http_->setDelay(kVideo, 0.0);
  }
  ~VideoCoins() override { config::AdSettings::active() = adSettingsBefore_; }

  void writeFolders(const VideoCoinsCase& c) {
    if (c.server == VideoServer::BadPicture) {
      videoFolder_.write("video.png", "GIF89a not a picture the decoder takes");
    } else {
      videoFolder_.write("video.png", pngPicture(40, 60));
    }
    const std::string listed = "video.png https://example.com/video " + std::to_string(kViewSeconds) + "\n";
    videoFolder_.write("creatives.txt", c.server == VideoServer::NoFill ? "" : listed);
    houseFolder_.write("house-ad.txt", "com.example.puzzle;1-4-9\n");
    houseFolder_.write("Android_PNG/Portrait/com.example.puzzle.png", pngPicture(60, 100));
    std::string error;
    video_ = server::AdFolders::open(videoFolder_.path(), {}, error);
    ASSERT_TRUE(video_) << error;
    if (c.houseAdUp) {
      house_ = server::AdFolders::open({}, houseFolder_.path(), error);
      ASSERT_TRUE(house_) << error;
    }
  }

  // The menu's way to a video: its button, then watch in the dialog it opens.
  void tapWatch() {
    EXPECT_TRUE(phone_->tap("MenuScene/MenuButtons/VideoButton"));
    EXPECT_TRUE(phone_->tap("MenuScene/VideoRewardDialog/Panel/WatchButton"));
    world_.run(0.1);
  }
  bool videoShown() { return phone_->shown("DialogGUIController/InterstitialAd"); }
  std::string shownText(const std::string& path) {
    const auto view = phone_->automation.read(path);
    return view && view->active && view->text ? *view->text : "<nothing shown at " + path + ">";
  }
  // The rest of a view as the player sees it: the video's picture, its seconds counting down from
  // `secondsLeft` to the end, where it closes.
  void watchToTheEnd(int secondsLeft = kViewSeconds) {
    ASSERT_TRUE(videoShown());
    const auto picture = phone_->automation.read("DialogGUIController/InterstitialAd/AdPicture");
    ASSERT_TRUE(picture && picture->picture);
    EXPECT_EQ(*picture->picture, kVideoPicture);
    EXPECT_EQ(shownText("DialogGUIController/InterstitialAd/AdCountdown"), std::to_string(secondsLeft));
    world_.run(secondsLeft - 1);
    EXPECT_EQ(shownText("DialogGUIController/InterstitialAd/AdCountdown"), "1");
    world_.run(1);
    EXPECT_FALSE(videoShown());
  }
  long paidViews() {
    const auto& lines = phone_->log().lines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("The ad was successfully shown.") != std::string::npos;
    });
  }
  std::string serverCoins() {
    sim::Outcome<services::UserData> read;
    phone_->backend.getUserData(phone_->backend.playerId(), read.ok(), read.err());
    EXPECT_TRUE(world_.runUntil([&] { return read.calls > 0; }, 10));
    if (!read.value || !read.value->contains("coinsLeaderboard")) return "<absent>";
    return read.value->at("coinsLeaderboard");
  }

  ScratchFolder videoFolder_;
  ScratchFolder houseFolder_;
  std::optional<server::AdFolders> video_;
  std::optional<server::AdFolders> house_;
  config::AdSettings adSettingsBefore_ = config::AdSettings::active();
  SignInWorld world_;
  Phone* phone_ = nullptr;
  AdServerHttp* http_ = nullptr;
};

TEST_P(VideoCoins, OnlyAWholeViewPaysAndOnlyOnce) {
  const VideoCoinsCase& c = GetParam();
  ASSERT_EQ(phone_->shown("DialogGUIController/AdMobObject/loadingPanel"), c.houseAdUp);
  tapWatch();
  switch (c.viewing) {
    case Viewing::NotShown:
      EXPECT_FALSE(videoShown());
      break;
    case Viewing::Whole:
      watchToTheEnd();
      break;
    case Viewing::WholeOnTheNextTap:
      EXPECT_FALSE(videoShown());
      world_.run(1);
      tapWatch();
      watchToTheEnd();
      break;
    case Viewing::WholeTappingAgain:
      world_.run(2);
      tapWatch();
      watchToTheEnd(kViewSeconds - 2);
      EXPECT_FALSE(phone_->shown("DialogGUIController/InterstitialAd/AdClose"));
      break;
    case Viewing::TwoWhole:
      watchToTheEnd();
      world_.run(2);  // the next video's fetch
      tapWatch();
      watchToTheEnd();
      break;
    case Viewing::ClosedEarly:
      ASSERT_TRUE(videoShown());
      world_.run(2);
      EXPECT_TRUE(phone_->tap("DialogGUIController/InterstitialAd/AdClose"));
      break;
  }
  world_.run(30);

  EXPECT_FALSE(videoShown());
  EXPECT_EQ(phone_->gm().myPlayerData.GetCoins(), 5000 + c.coinsAdded);
  EXPECT_EQ(serverCoins(), std::to_string(5000 + c.coinsAdded));
  EXPECT_EQ(shownText("MenuScene/TopBar/CoinsText"), c.coinsLabel);
  EXPECT_EQ(paidViews(), c.coinsAdded / config::StaticStrings::rewardForVideoAd);
  if (c.logLine) {
    EXPECT_TRUE(phone_->log().contains(c.logLine)) << c.logLine;
  } else {
    EXPECT_FALSE(phone_->log().contains("The ad")) << "no video was ever ready";
  }
  if (c.server == VideoServer::Unset) {
    EXPECT_EQ(http_->count(kVideo), 0) << "an unset video server is never asked";
  } else {
    EXPECT_GT(http_->count(kVideo), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, VideoCoins,
    ::testing::Values(
        VideoCoinsCase{"finished", VideoServer::Serves, false, Viewing::Whole, 250, "5 250",
                       "The ad was successfully shown."},
        VideoCoinsCase{"finished_tapped_again", VideoServer::Serves, false, Viewing::WholeTappingAgain, 250,
                       "5 250", "The ad was successfully shown."},
        VideoCoinsCase{"two_whole_views", VideoServer::Serves, false, Viewing::TwoWhole, 500, "5 500",
                       "The ad was successfully shown."},
        VideoCoinsCase{"skipped", VideoServer::Serves, false, Viewing::ClosedEarly, 0, "5 000",
                       "The ad was skipped before reaching the end."},
        VideoCoinsCase{"failed_under_the_house_ad", VideoServer::Serves, true, Viewing::NotShown, 0, "5 000",
                       "The ad failed to be shown."},
        VideoCoinsCase{"failed_no_fill", VideoServer::NoFill, false, Viewing::NotShown, 0, "5 000", nullptr},
        VideoCoinsCase{"failed_bad_picture", VideoServer::BadPicture, false, Viewing::NotShown, 0, "5 000",
                       nullptr},
        VideoCoinsCase{"failed_not_found", VideoServer::NotFound, false, Viewing::NotShown, 0, "5 000",
                       nullptr},
        VideoCoinsCase{"timed_out_silent", VideoServer::Silent, false, Viewing::NotShown, 0, "5 000",
                       nullptr},
        VideoCoinsCase{"timed_out_then_back_for_the_next_tap", VideoServer::SilentThenBack, false,
                       Viewing::WholeOnTheNextTap, 250, "5 250", "The ad was successfully shown."},
        VideoCoinsCase{"timed_out_late", VideoServer::Late, false, Viewing::NotShown, 0, "5 000", nullptr},
        VideoCoinsCase{"unconfigured", VideoServer::Unset, false, Viewing::NotShown, 0, "5 000", nullptr}),
    [](const ::testing::TestParamInfo<VideoCoinsCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ads::test

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_server_http.h"
#include "config/ad_settings.h"
#include "match/game_enums.h"
#include "server/ads/ad_folders.h"
#include "support/test_device.h"

namespace ads {
class AdMobObjectController;
class AdsController;
class AdView;
}  // namespace ads

namespace ads::test {

// PNG bytes of a width × height picture.
std::string pngPicture(int width, int height);

// A folder written for one test (removed with it).
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  void write(const std::string& relative, const std::string& bytes) const;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// The origins of the test's ad servers.
inline const std::string kAudience = "http://127.0.0.1:9101";
inline const std::string kAdMob = "http://127.0.0.1:9102";
inline const std::string kChartboost = "http://127.0.0.1:9103";
inline const std::string kVideo = "http://127.0.0.1:9104";
inline const std::string kHouse = "http://127.0.0.1:9105";

// One phone on virtual time whose ad servers are in-process AdFolders behind AdServerHttp: three
// interstitial servers (each with one creative, a.png, b.png and c.png), a video server and a
// house-ads server whose answer line is given. The mediation and the house ads are built under a
// kept root as the start scene does; "MenuScene" runs the menu's two ad steps, "GameScene" is empty.
class AdsWorld {
 public:
  struct Options {
    std::string houseLine = "com.example.puzzle;1-4-9";
    bool houseServer = true;
    // Which servers the deployment names (all by default).
    bool audience = true, adMob = true, chartboost = true, video = true;
    std::string order = "1;2;3";  // AudienceNetworkOrder;AdmobOrder;ChartboostOrder
    int videoSeconds = 5;
  };

  AdsWorld();
  explicit AdsWorld(Options options);
  ~AdsWorld();

  engine::Device& device() { return *phone_; }
  AdServerHttp& http() { return *http_; }
  AdsController& mediation();
  AdMobObjectController& house() { return *house_; }
  AdView& view();

  // Sets the mediation's switches before it starts, then builds nothing more: call start().
  void start(const std::function<void(AdsController&)>& configure = {});
  void run(double seconds);
  void openMenu();
  void openGame();

  // The picture on screen: a network's ad ("a.png", "b.png", "c.png", "video.png"), "house", or "".
  std::string shownAd();
  // Closes whatever ad is up (the network view's or the house panel's close).
  void closeAd();
  // The AdLocation request of a place, through the one entry point.
  void showAd(match::AdLocation location);

  // The links the device was asked to open, as handed to its opener.
  std::vector<std::string> openedUrls();

  ScratchFolder& folder(const std::string& origin) { return *folders_.at(origin); }
  // Re-reads the folder behind origin after a test changed its files.
  void remount(const std::string& origin);

 private:
  Options options_;
  testing_support::TestDevice phone_;
  AdServerHttp* http_ = nullptr;
  std::map<std::string, std::unique_ptr<ScratchFolder>> folders_;
  std::map<std::string, std::unique_ptr<server::AdFolders>> servers_;
  AdMobObjectController* house_ = nullptr;
  engine::GameObject* root_ = nullptr;
};

}  // namespace ads::test

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "match/game_enums.h"

namespace engine {
class GameObject;
struct HttpResponse;
}  // namespace engine

namespace ads {

class AdsController;

// The house ads, and the one entry point through which every place asks for an ad: downloads
// the current house ad once per process, may show it when the menu opens, shows it at the
// request numbers the server lists, and hands every other request to the mediation.
class AdMobObjectController : public engine::Component {
 public:
  // The house-ad picture download.
  struct ImageDownload {
    bool started = false;
    bool isDone = false;
    std::string error;      // empty when the picture was decoded
    std::string pictureId;  // the decoded picture ("url:<address>")
  };

  // How long the menu waits for the picture, and a download may take (game seconds).
  static constexpr double kMenuWaitSeconds = 15;
  static constexpr double kFetchSeconds = 10;
  static constexpr std::size_t kMaxPictureBytes = std::size_t{2} << 20;
  static constexpr int kMaxPictureSide = 2048;
  // The running app's own store identifier: never advertised to itself.
  static constexpr const char* kOwnAppID = "com.ludo.qorvi.new2020";

  // Settings
  bool AdShowed = true;
  bool myGame = true;
  std::string AndroidCallerID = "android";
  std::string IOSCallerID = "ios";
  std::string WPCallerID = "wp";
  // The house-ads server's base address (a deployment setting), "" for none.
  std::string APIMainURL;

  // State
  int showAttempts = 0;
  bool loadedAdmob = false;
  ImageDownload www_image;
  std::vector<std::string> frames;
  std::vector<int> adsShowed;
  std::string APIUrl;
  bool canPushButtons = true;
  std::string storeAppID;
  bool isVisible = false;
  double volume = 1;
  bool hShowed = false;

  // Scene references
  engine::GameObject* admobAdsObject = nullptr;
  engine::GameObject* adView = nullptr;        // Image of the house-ad picture
  engine::GameObject* loadingPanel = nullptr;  // the full-screen house-ad panel
  engine::GameObject* adsController = nullptr;
  AdsController* adControl = nullptr;

  // Set-up, once per process; starts the download when no house ad was shown yet.
  void Init();
  // Fetches the server's answer after 2 s, then the picture it names.
  void DownloadAdData();
  // The menu-start house ad: once the picture is in (or given up on), while that menu is up.
  void LoadHouse();
  // The ad entry point of every place: the request goes to the process's controller (nothing
  // when the process has none, so play goes on without ads).
  static void ShowAd(match::AdLocation location);
  // One request at a place: a house ad at the listed request numbers, else the mediation's.
  void requestAd(match::AdLocation location);

  // The house-ad panel's buttons
  void closeAd();
  void openAppStore();
  void enableButtons();
  void destroy();

  void OnDestroy() override;

  // The back key closes a visible house ad.
  bool wantsUpdate() const override { return isVisible; }
  void Update(double deltaTime) override;

  // The picture was decoded (the download finished without an error).
  bool pictureValid() const { return www_image.isDone && www_image.error.empty() && !www_image.pictureId.empty(); }

 private:
  void fetchAnswer();
  void onAnswer(std::uint64_t attempt, const engine::HttpResponse& response);
  void onPicture(std::uint64_t attempt, const std::string& address, const engine::HttpResponse& response);
  void failDownload(const std::string& why);
  std::string pictureAddress() const;
  engine::Task waitForHouse(int visit);
  void showHouse();
  void closeHouse();
  void countHouseTry();

  std::uint64_t attempt_ = 0;
  int houseVisit_ = -1;  // the menu load hShowed belongs to
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ads

/*
 * Fetches a house ad and decides when it takes the place of a network ad. Init starts the
 * download, whose steps run as callbacks: fetchAnswer, onAnswer, then onPicture; success and
 * failDownload both end by setting www_image.isDone. LoadHouse serves the menu and may wait for
 * the picture, while requestAd serves the other places and passes to adControl when no house ad is
 * due. Both check the device's FullScreenAd flag before showHouse sets it, and closing clears it
 * again.
 */
#include "ads/ad_mob_object_controller.h"

#include <algorithm>
#include <limits>

#include "ads/ad_mob_object_singleton.h"
#include "ads/ads_controller.h"
#include "ads/ads_manager.h"
#include "ads/full_screen_ad.h"
#include "ads/house_ad_answer.h"
#include "config/ad_settings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/http.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/picture_decoder.h"
#include "engine/picture_store.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/scene_manager.h"
#include "engine/task.h"

namespace ads {
namespace {

constexpr const char* kMenuScene = "MenuScene";
constexpr double kPollSeconds = 0.1;

// Stops at the largest int, because overflow of a signed value is undefined.
void saturatingIncrement(int& value) {
  if (value < std::numeric_limits<int>::max()) ++value;
}

}  // namespace

AdMobObjectSingleton& AdMobObjectSingleton::Instance() {
  return engine::Device::current().singleton<AdMobObjectSingleton>();
}

void AdMobObjectController::Init() {
  // An address set beforehand wins over the configured one. If both are empty, APIUrl stays empty
  // and no download starts.
  if (APIMainURL.empty()) APIMainURL = config::AdSettings::active().houseAdsServer;
  // The base already ends with "/": the address has two slashes before default.php.
  APIUrl = APIMainURL.empty() ? std::string() : APIMainURL + "/default.php?";
  adControl = adsController ? adsController->getComponent<AdsController>() : nullptr;
  AdsManager::Instance().adsScript = this;
  AdMobObjectSingleton& process = AdMobObjectSingleton::Instance();
  // The flags live in the device's singleton, not in this component, so a controller made by a
  // later scene does not start the download again.
  if (!process.houseAdDisplayed && AdShowed && !APIUrl.empty() && !process.downloadStarted) {
    process.downloadStarted = true;
    DownloadAdData();
  }
}

// The panel may already be gone (children go first); the sound and the screen are given back.
void AdMobObjectController::OnDestroy() {
  if (isVisible) {
    isVisible = false;
    device().audioVolume = volume;
    FullScreenAd::of(device()).shown = false;
  }
  // Cleared only if it still points here, so a newer controller that has registered itself in Init
  // stays registered.
  if (AdsManager::Instance().adsScript == this) AdsManager::Instance().adsScript = nullptr;
}

void AdMobObjectController::DownloadAdData() {
  // Set before the two-second pause, so waitForHouse already treats the picture as on its way.
  www_image.started = true;
  invoke("DownloadAdData", 2.0, [this] { fetchAnswer(); });
}

void AdMobObjectController::fetchAnswer() {
  // Callbacks carry this number and are ignored once attempt_ has moved on. The weak pointer
  // covers the other case, a controller that is gone: it is tested before any member is touched.
  const std::uint64_t attempt = ++attempt_;
  // One deadline spans both requests; on success it is cancelled only after the picture has been
  // decoded.
  invoke("HouseAdDeadline", kFetchSeconds, [this] { failDownload("no answer within the deadline"); });
  std::weak_ptr<bool> alive = alive_;
  device().http().getText(APIUrl + "os=" + "android" + "&calling_app=" + AndroidCallerID,
                          [this, alive, attempt](engine::HttpResponse response) {
                            if (alive.lock()) onAnswer(attempt, response);
                          });
}

void AdMobObjectController::onAnswer(std::uint64_t attempt, const engine::HttpResponse& response) {
  if (attempt != attempt_ || www_image.isDone) return;
  if (!response.ok()) return failDownload(response.error.empty() ? "status " + std::to_string(response.status) : response.error);
  std::string why;
  auto answer = HouseAdAnswer::parse(response.body, why);
  if (!answer) return failDownload(why);
  storeAppID = answer->storeAppID;
  frames = answer->frames;
  adsShowed = answer->adsShowed;
  const std::string address = pictureAddress();
  std::weak_ptr<bool> alive = alive_;
  device().http().getBytes(address, [this, alive, attempt, address](engine::HttpResponse picture) {
    if (alive.lock()) onPicture(attempt, address, picture);
  });
}

// The game's canvas stands upright, so the portrait picture is the one that fits.
std::string AdMobObjectController::pictureAddress() const {
  return APIMainURL + "Android_PNG/Portrait/" + storeAppID + ".png";
}

void AdMobObjectController::onPicture(std::uint64_t attempt, const std::string& address,
                                      const engine::HttpResponse& response) {
  if (attempt != attempt_ || www_image.isDone) return;
  if (!response.ok()) return failDownload("picture: " + (response.error.empty() ? "status " + std::to_string(response.status) : response.error));
  // The byte size is checked before decoding, so an oversized body never reaches the decoder.
  if (response.body.size() > kMaxPictureBytes)
    return failDownload("picture larger than " + std::to_string(kMaxPictureBytes) + " bytes");
  std::string why;
  auto picture = engine::decodePicture(response.body, kMaxPictureSide, why);
  if (!picture) return failDownload("picture not decoded: " + why);
  cancelInvoke("HouseAdDeadline");
  www_image.pictureId = "url:" + address;
  // The picture is stored before isDone is set, so code that sees the download finished can find
  // the picture under its id.
  device().singleton<engine::PictureStore>().put(www_image.pictureId, std::move(*picture));
  www_image.isDone = true;
}

// A failed download leaves the house ads off; the networks' ads go on.
void AdMobObjectController::failDownload(const std::string& why) {
  if (www_image.isDone) return;
  cancelInvoke("HouseAdDeadline");
  // Makes an answer still under way out of date, so it cannot fill in an ad already given up.
  // Setting isDone below also ends the wait in waitForHouse.
  ++attempt_;
  www_image.isDone = true;
  www_image.error = why;
  device().log().warn("House ad not used: " + why);
}

// hShowed holds for one load of the menu scene: each new load may show the house ad again.
void AdMobObjectController::LoadHouse() {
  const int visit = device().scenes().loadsCompleted();
  if (visit != houseVisit_) hShowed = false;
  houseVisit_ = visit;
  startCoroutine(waitForHouse(visit));
}

// Waits for the picture only while it is on its way and this menu is up, for at most
// kMenuWaitSeconds: a picture that comes later never covers another screen.
engine::Task AdMobObjectController::waitForHouse(int visit) {
  const double deadline = device().time() + kMenuWaitSeconds;
  // A std::function, not a lambda's own type: GCC wants the coroutine frame's fields to have linkage.
  const std::function<bool()> sameMenu = [this, visit] {
    return device().scenes().loadsCompleted() == visit && device().scenes().activeScene() == kMenuScene;
  };
  auto settled = engine::waitUntil(
      [this, sameMenu, deadline] {
        // Polled every 0.1 s; leaving the menu ends the wait as well, not just the picture or the
        // deadline.
        return !www_image.started || www_image.isDone || !sameMenu() || device().time() >= deadline;
      },
      kPollSeconds);
  co_await settled;
  if (!sameMenu()) co_return;
  // The list must begin with 1 for the menu to show the ad. A further LoadHouse in the same menu
  // visit finds hShowed set and is counted as a try instead. If the picture is unusable, hShowed
  // stays false and nothing is counted.
  if (!adsShowed.empty() && adsShowed.front() == 1 && !hShowed) {
    if (pictureValid() && storeAppID != kOwnAppID && !FullScreenAd::of(device()).shown) {
      showHouse();
      hShowed = true;
    }
    co_return;
  }
  countHouseTry();
}

void AdMobObjectController::countHouseTry() {
  engine::Prefs& prefs = device().prefs();
  int tries = prefs.getInt("HouseTryLoad");
  saturatingIncrement(tries);
  prefs.setInt("HouseTryLoad", tries);
}

// Goes to the controller registered last by Init; without one the request is dropped.
void AdMobObjectController::ShowAd(match::AdLocation location) {
  if (AdMobObjectController* controller = AdsManager::Instance().adsScript) controller->requestAd(location);
}

void AdMobObjectController::requestAd(match::AdLocation location) {
  if (!loadedAdmob || adControl == nullptr) return;
  if (!adControl->isOn(location)) return;
  if (FullScreenAd::of(device()).shown) return;
  // Counted only after the checks above, so a request for a switched-off place uses up no number.
  // With adsShowed holding 2 and 5, the second and fifth counted requests show the house ad,
  // provided myGame is false and the picture is valid; the others go to adControl.
  saturatingIncrement(showAttempts);
  if (std::find(adsShowed.begin(), adsShowed.end(), showAttempts) != adsShowed.end() && !myGame &&
      pictureValid()) {
    return showHouse();
  }
  adControl->loadAd(location);
}

// The buttons stay dead for 2 s, so that a tap meant for the screen below does not close the ad
// or open the store.
void AdMobObjectController::showHouse() {
  if (auto* image = adView ? adView->getComponent<engine::Image>() : nullptr) image->picture = www_image.pictureId;
  if (loadingPanel) {
    loadingPanel->setActive(true);
    loadingPanel->setAsLastSibling();
  }
  AdMobObjectSingleton::Instance().houseAdDisplayed = true;
  FullScreenAd::of(device()).shown = true;
  canPushButtons = false;
  invoke("enableButtons", 2.0, [this] { enableButtons(); });
  isVisible = true;
  // The volume must be read before it is muted, and only while no house ad is up, or 0 would be
  // saved as the value to restore. Both callers ensure this by checking the FullScreenAd flag.
  volume = device().audioVolume;
  device().audioVolume = 0;
}

void AdMobObjectController::closeHouse() {
  // A second close must not write the saved volume again over one changed since.
  if (!isVisible) return;
  if (loadingPanel) loadingPanel->setActive(false);
  isVisible = false;
  device().audioVolume = volume;
  FullScreenAd::of(device()).shown = false;
}

void AdMobObjectController::closeAd() {
  if (canPushButtons) closeHouse();
}

void AdMobObjectController::Update(double) {
  // The back key skips the two-second lock that closeAd obeys, since it is no stray tap on the
  // screen.
  if (isVisible && device().backKeyDown()) closeHouse();
}

void AdMobObjectController::openAppStore() {
  // canPushButtons stays true after the ad is closed, so visibility has to be checked as well.
  if (!canPushButtons || !isVisible) return;
  device().log().info("Open store!!");
  device().platform().openUrl("market://details?id=" + storeAppID);
}

void AdMobObjectController::enableButtons() { canPushButtons = true; }

void AdMobObjectController::destroy() {
  if (admobAdsObject) admobAdsObject->destroy();
  // Cleared so that a second call does not destroy the object again.
  admobAdsObject = nullptr;
}

}  // namespace ads

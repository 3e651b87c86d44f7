/*
 * Gives the ad tests a simulated phone whose ad requests are answered in-process from folders
 * written for the test. The constructor puts a fake HTTP on the phone, fills one scratch folder
 * per origin and lets remount() serve each of them. start() then installs the ad services,
 * registers the two scenes, builds the ad objects under a root that outlives scene loads, and
 * initializes the house ads. It sets root_ and house_, so it has to run before view(),
 * mediation(), house(), shownAd() or closeAd().
 */
#include "ads/ads_world.h"

#include <png.h>

#include <fstream>

#include "ads/ad_mob_object_controller.h"
#include "ads/ad_services.h"
#include "ads/ad_view.h"
#include "ads/ads_controller.h"
#include "ads/ads_manager.h"
#include "ads/ads_scene.h"
#include "engine/component.h"
#include "engine/desktop_platform.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"

namespace ads::test {
namespace {

// The menu's two ad steps: the menu-start house ad, then the ad of the menu's start.
class MenuAds : public engine::Component {
 public:
  void Start() override {
    AdMobObjectController* house = AdsManager::Instance().adsScript;
    if (!house) return;
    house->LoadHouse();
    AdMobObjectController::ShowAd(match::AdLocation::GameStart);
  }
};

}  // namespace

std::string pngPicture(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 200);
  // A null buffer makes the first call only compute the encoded size; the second fills a buffer of
  // that size and reports the bytes really written, to which the string is trimmed.
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
  bytes.resize(size);
  return bytes;
}

ScratchFolder::ScratchFolder() : dir_(testing_support::TestDevice::freshDir("ads")) {
  std::filesystem::create_directories(dir_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(dir_, ec);
}

void ScratchFolder::write(const std::string& relative, const std::string& bytes) const {
  const auto file = dir_ / relative;
  // A path such as Android_PNG/Portrait/x.png needs its parents first. Binary mode keeps the PNG
  // bytes unchanged, and the temporary stream closes at the end of its statement, so the file is
  // complete on return.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

AdsWorld::AdsWorld() : AdsWorld(Options{}) {}

AdsWorld::AdsWorld(Options options) : options_(std::move(options)) {
  auto http = std::make_unique<AdServerHttp>(*phone_);
  http_ = http.get();
  phone_->setHttp(std::move(http));
  const std::pair<std::string, std::string> pictures[] = {
      {kAudience, "a.png"}, {kAdMob, "b.png"}, {kChartboost, "c.png"}, {kVideo, "video.png"}};
  for (const auto& [origin, picture] : pictures) {
    auto folder = std::make_unique<ScratchFolder>();
    folder->write(picture, pngPicture(40, 60));
    // Only the video's line gets a third field, its length: " 5" after the link with the default
    // options.
    const std::string seconds = origin == kVideo ? " " + std::to_string(options_.videoSeconds) : "";
    folder->write("creatives.txt", picture + " https://example.com/" + picture + seconds + "\n");
    folders_[origin] = std::move(folder);
  }
  auto house = std::make_unique<ScratchFolder>();
  house->write("house-ad.txt", options_.houseLine + "\n");
  // The id up to the first ';' names the picture file: "com.example.puzzle;1-4-9" gives
  // com.example.puzzle.png. Without a ';' the whole line is used.
  const std::string id = options_.houseLine.substr(0, options_.houseLine.find(';'));
  house->write("Android_PNG/Portrait/" + id + ".png", pngPicture(60, 100));
  folders_[kHouse] = std::move(house);
  for (const auto& [origin, folder] : folders_) remount(origin);
}

AdsWorld::~AdsWorld() = default;

void AdsWorld::remount(const std::string& origin) {
  std::string error;
  const bool isHouse = origin == kHouse;
  // One of the two folders is left empty: kHouse passes only the second, the other origins only
  // the first. If opening fails, the test is marked failed and the server mounted before stays.
  auto opened = server::AdFolders::open(isHouse ? std::filesystem::path() : folders_.at(origin)->path(),
                                        isHouse ? folders_.at(origin)->path() : std::filesystem::path(), error);
  if (!opened) {
    ADD_FAILURE() << error;
    return;
  }
  // This destroys the origin's previous server, so the new one must be mounted right after.
  servers_[origin] = std::make_unique<server::AdFolders>(std::move(*opened));
  http_->mount(origin, *servers_[origin]);
}

AdsController& AdsWorld::mediation() { return *root_->child("AdsController")->getComponent<AdsController>(); }
AdView& AdsWorld::view() { return *root_->getComponent<AdView>(); }

void AdsWorld::start(const std::function<void(AdsController&)>& configure) {
  config::AdSettings settings;
  if (options_.audience) settings.audienceNetworkServer = kAudience + "/ads";
  if (options_.adMob) settings.adMobServer = kAdMob + "/ads/";
  if (options_.chartboost) settings.chartboostServer = kChartboost + "/ads";
  if (options_.video) settings.videoServer = kVideo + "/ads";
  AdServices::install(*phone_, settings);
  phone_->scenes().registerScene("MenuScene", [](engine::Device&, engine::GameObject& root) {
    root.addComponent<MenuAds>();
  });
  phone_->scenes().registerScene("GameScene", [](engine::Device&, engine::GameObject&) {});
  root_ = &phone_->createRoot("DialogGUIController");
  phone_->dontDestroyOnLoad(*root_);
  house_ = &buildAdObjects(*root_);
  if (options_.houseServer) house_->APIMainURL = kHouse + "/ServerVarnok/";
  AdsController& ads = mediation();
  // Characters 0, 2 and 4 are the ranks, so each has to be a single digit: "0;1;2" gives 0, 1 and
  // 2. configure runs after them and can override them, yet before Init() and the first frame.
  ads.AudienceNetworkOrder = std::stoi(options_.order.substr(0, 1));
  ads.AdmobOrder = std::stoi(options_.order.substr(2, 1));
  ads.ChartboostOrder = std::stoi(options_.order.substr(4, 1));
  if (configure) configure(ads);
  house_->Init();
  phone_->runFrame(1.0 / 60);
}

void AdsWorld::run(double seconds) { phone_->runFor(seconds); }

void AdsWorld::openMenu() {
  phone_->scenes().loadScene("MenuScene");
  phone_->runFrame(1.0 / 60);
}

void AdsWorld::openGame() {
  phone_->scenes().loadScene("GameScene");
  phone_->runFrame(1.0 / 60);
}

std::string AdsWorld::shownAd() {
  if (house_->isVisible) return "house";
  if (!view().showing()) return "";
  const std::string& id = view().picture->getComponent<engine::Image>()->picture;
  // Keeps the text after the last '/'; without one rfind gives npos, npos + 1 is 0, and the whole
  // id is returned.
  return id.substr(id.rfind('/') + 1);
}

void AdsWorld::closeAd() {
  if (house_->isVisible) {
    house_->closeAd();
  } else {
    view().closeAd();
  }
  phone_->runFrame(1.0 / 60);
}

void AdsWorld::showAd(match::AdLocation location) {
  AdMobObjectController::ShowAd(location);
  phone_->runFrame(1.0 / 60);
}

}  // namespace ads::test

namespace ads::test {

std::vector<std::string> AdsWorld::openedUrls() {
  std::vector<std::string> urls;
  auto* platform = dynamic_cast<engine::DesktopPlatform*>(&phone_->platform());
  if (!platform) return urls;
  for (const auto& request : platform->requests())
    if (request.what.starts_with("openUrl")) urls.push_back(request.detail);
  return urls;
}

}  // namespace ads::test

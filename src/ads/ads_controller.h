#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "match/game_enums.h"

namespace services {
class AdNetwork;
}

namespace ads {

class AdMobObjectController;

// The interstitial mediation: asks up to three ad networks, in a configured order, for a
// full-screen ad at the game's ad places. One per process; its object survives scene loads.
class AdsController : public engine::Component {
 public:
  enum class DisplayType { SEQUENCE = 0, FALLBACK = 1 };

  // What every network adapter offers the mediation.
  class IAdNetwork {
   public:
    virtual ~IAdNetwork() = default;
    virtual void init() = 0;
    // Shows a ready ad, or starts loading one and hands the request to the next network.
    virtual void loadAd() = 0;
    virtual void loadNextNetwork() = 0;
  };

  // The adapters' base: the hand-over to the next network, shared by all.
  class adNetwork : public IAdNetwork {
   public:
    explicit adNetwork(AdsController& controller) : controller_(controller) {}
    void loadNextNetwork() override;
    virtual void destroyAd() = 0;

   protected:
    // currentAdIndex moves on to the next enabled network after an ad was shown.
    static void advanceIndex();
    // The ad server behind this adapter (ServiceHub::interstitialNetworks at `slot`), if any.
    services::AdNetwork* network(std::size_t slot) const;
    // The house-ads controller, which learns that some network has an ad (loadedAdmob).
    static AdMobObjectController* houseAds();
    AdsController& controller_;
  };

  // The order and the counters shared by the whole process.
  struct Statics {
    int activeNetworks = 3;
    std::vector<adNetwork*> networks;
    int currentAdIndex = 0;
    int displayAttempts = 0;
    std::string AdmobAndroidID;
    std::string AudienceNetworkAndroidID;
    std::string ChartboostAndroidAppID;
  };
  static Statics& statics();

  // Scene settings
  DisplayType displayType = DisplayType::SEQUENCE;
  int AudienceNetworkOrder = 1;
  int AdmobOrder = 2;
  int ChartboostOrder = 3;
  bool ShowAdOnMenuScene = true;
  bool ShowAdOnGameOver = true;
  bool ShowAdOnLevelFinish = true;
  bool ShowAdOnPause = true;
  bool ShowAdOnFacebookFriends = true;
  bool ShowAdOnGameFinishWindow = true;
  bool ShowAdOnStoreWindow = true;
  bool ShowAdOnGamePropertiesWindow = true;
  bool ShowAdOnLeaderboardsWindow = true;
  bool loadAdInMenuAfterStart = true;
  int NetworksCount = 3;
  // Ad-unit identifiers; the AdMob one defaults to the deployment's adMobAndroidID.
  std::string AdmobAndroidID;
  std::string AudienceNetworkAndroidID = "audience-interstitial";
  std::string ChartboostAndroidAppID = "chartboost-app";

  // Counters
  int menuLoadCount = 0;
  int displayCount = 1;

  AdsController();
  ~AdsController() override;

  void Start() override;
  void OnDestroy() override;

  // Builds `networks` from "order;order;order" (the adapters' 1-based positions, 0 or less for
  // off). Anything but the enabled networks numbered 1 to k leaves no network at all.
  void parseStringAndSortNetworks(const std::string& sequence);
  // An interstitial request at a place: nothing when its switch is off.
  void loadAd(match::AdLocation location);
  // The switch of a place.
  bool isOn(match::AdLocation location) const;
  // Counts the requests so that a late answer of an earlier one hands nothing on.
  std::uint64_t requestId() const { return requestId_; }
  const std::array<std::unique_ptr<adNetwork>, 3>& networksInit() const { return networksInit_; }

 private:
  void refuseOrder(const std::string& why);

  std::array<std::unique_ptr<adNetwork>, 3> networksInit_;
  std::uint64_t requestId_ = 0;
  bool registered_ = false;
};

}  // namespace ads

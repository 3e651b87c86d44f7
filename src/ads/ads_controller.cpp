/*
 * Chooses which interstitial network answers an ad request and passes the request along when that
 * one has nothing to show. Start builds the three adapters, sizes the shared list and lets
 * parseStringAndSortNetworks fill it; loadAd then asks the network at currentAdIndex, and adapters
 * hand over through loadNextNetwork. The controller owns the adapters while Statics holds bare
 * pointers to them, so OnDestroy must empty that list.
 */
#include "ads/ads_controller.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <set>
#include <sstream>

#include "ads/ad_mob_ad_network.h"
#include "ads/ads_manager.h"
#include "ads/chartboost_ad_network.h"
#include "ads/facebook_audience_ad_network.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "services/service_hub.h"

namespace ads {
namespace {

// The ad unit asked for when the deployment names none.
constexpr const char* kDefaultAdmobUnit = "admob-interstitial";

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  // getline gives no part after a trailing separator: "1;2;" would yield two parts. The empty
  // third one added here is then refused by readInt.
  if (!text.empty() && text.back() == by) parts.emplace_back();
  return parts;
}

// The whole text must be one int: "2x" stops short of the end, and an empty or overflowing number
// reports an error.
bool readInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc{} && ptr == end && !text.empty();
}

}  // namespace

AdsController::Statics& AdsController::statics() { return engine::Device::current().singleton<Statics>(); }

AdsController::AdsController() = default;
AdsController::~AdsController() = default;

// A second controller (a scene built twice) gives way to the first.
void AdsController::Start() {
  auto& gm = match::GameManager::Instance();
  if (gm.adsController != nullptr && gm.adsController != this) {
    gameObject().destroy();
    return;
  }
  // Set only for the controller that stays, so the OnDestroy of a duplicate leaves the shared
  // state alone.
  registered_ = true;
  gm.adsController = this;
  AdsManager::Instance().interstitialAds = this;
  // A scene value wins, then the deployment's, then the built-in default.
  if (AdmobAndroidID.empty()) AdmobAndroidID = config::StaticStrings::adMobAndroidID;
  if (AdmobAndroidID.empty()) AdmobAndroidID = kDefaultAdmobUnit;
  Statics& s = statics();
  s.AdmobAndroidID = AdmobAndroidID;
  s.AudienceNetworkAndroidID = AudienceNetworkAndroidID;
  s.ChartboostAndroidAppID = ChartboostAndroidAppID;
  networksInit_ = {std::make_unique<FacebookAudienceAdNetwork>(*this), std::make_unique<AdMobAdNetwork>(*this),
                   std::make_unique<ChartboostAdNetwork>(*this)};
  // This must come before the parsing, which compares the number of parts with the list's size.
  // Any NetworksCount other than 3 therefore ends in a refused order.
  s.networks.assign(static_cast<std::size_t>(std::max(NetworksCount, 0)), nullptr);
  // The sequence follows the order of networksInit_, since part i gives the position of adapter i.
  parseStringAndSortNetworks(std::to_string(AudienceNetworkOrder) + ";" + std::to_string(AdmobOrder) + ";" +
                             std::to_string(ChartboostOrder));
  // Only the networks in the order start (and load their first ad).
  for (adNetwork* network : std::vector(s.networks))
    if (network) network->init();
}

void AdsController::OnDestroy() {
  if (!registered_) return;
  Statics& s = statics();
  for (auto& network : networksInit_)
    if (network) network->destroyAd();
  s.networks.clear();
  s.activeNetworks = 0;
  auto& gm = match::GameManager::Instance();
  if (gm.adsController == this) gm.adsController = nullptr;
  if (AdsManager::Instance().interstitialAds == this) AdsManager::Instance().interstitialAds = nullptr;
  device().log().info("InterstitialAdTest was destroyed!");
}

// The list keeps its size but holds only nulls; activeNetworks at 0 makes loadAd return before it
// indexes the list.
void AdsController::refuseOrder(const std::string& why) {
  Statics& s = statics();
  std::fill(s.networks.begin(), s.networks.end(), nullptr);
  s.activeNetworks = 0;
  device().log().error("Error parsing configuration file:\n" + why);
}

// The enabled networks must be numbered 1 to k, each once: anything else (a number past the list,
// a repeat, a gap, a part that is no number) would index past the list or leave holes in it.
void AdsController::parseStringAndSortNetworks(const std::string& sequence) {
  device().log().info("Parsing mediation networks");
  Statics& s = statics();
  std::string lower = sequence;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::vector<std::string> parts = split(lower, ';');
  if (parts.size() != s.networks.size() || parts.size() != networksInit_.size()) {
    return refuseOrder("the order \"" + sequence + "\" does not name " + std::to_string(s.networks.size()) +
                       " networks");
  }
  std::vector<int> positions;
  std::set<int> enabled;
  for (const std::string& part : parts) {
    int n = 0;
    if (!readInt(part, n)) return refuseOrder("\"" + part + "\" in the order \"" + sequence + "\" is no number");
    positions.push_back(n);
    // Only positions from 1 up must be unique; several networks may be off with the same 0.
    if (n >= 1 && !enabled.insert(n).second)
      return refuseOrder("position " + part + " appears twice in the order \"" + sequence + "\"");
  }
  const int k = static_cast<int>(enabled.size());
  // The numbers are distinct and at least 1, so a lowest of 1 and a highest of k rule out gaps.
  // Positions 1 and 3 give k = 2 but a highest of 3, and are refused.
  if (k > 0 && (*enabled.begin() != 1 || *enabled.rbegin() != k))
    return refuseOrder("the enabled networks of the order \"" + sequence + "\" are not numbered 1 to " +
                       std::to_string(k));
  std::fill(s.networks.begin(), s.networks.end(), nullptr);
  // With "2;0;1" the third adapter lands in slot 0 and the first in slot 1, while slot 2 stays
  // null and k is 2. The enabled networks thus fill slots 0 to k - 1 without holes.
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (positions[i] >= 1) s.networks[static_cast<std::size_t>(positions[i] - 1)] = networksInit_[i].get();
  s.activeNetworks = k;
  s.currentAdIndex = 0;
}

bool AdsController::isOn(match::AdLocation location) const {
  using match::AdLocation;
  switch (location) {
    case AdLocation::GameStart: return ShowAdOnMenuScene;
    case AdLocation::GameOver: return ShowAdOnGameOver;
    case AdLocation::LevelComplete: return ShowAdOnLevelFinish;
    case AdLocation::Pause: return ShowAdOnPause;
    case AdLocation::FacebookFriends: return ShowAdOnFacebookFriends;
    case AdLocation::GameFinishWindow: return ShowAdOnGameFinishWindow;
    case AdLocation::StoreWindow: return ShowAdOnStoreWindow;
    case AdLocation::GamePropertiesWindow: return ShowAdOnGamePropertiesWindow;
    case AdLocation::LeaderboardsWindow: return ShowAdOnLeaderboardsWindow;
  }
  // A location without a case above counts as on.
  return true;
}

void AdsController::loadAd(match::AdLocation location) {
  if (!isOn(location)) return;
  if (location == match::AdLocation::GameStart) {
    // The count rises even when the ad is skipped, so with loadAdInMenuAfterStart off only the
    // first menu load goes without a request.
    if (menuLoadCount < std::numeric_limits<int>::max()) ++menuLoadCount;
    if (menuLoadCount <= 1 && !loadAdInMenuAfterStart) {
      device().log().info("Skip AD on game start");
      return;
    }
    device().log().info("Load AD Game start");
  }
  Statics& s = statics();
  if (s.activeNetworks <= 0) return;
  // The id changes before any network is asked, because adapters compare it with the one they
  // captured to recognise a late answer.
  ++requestId_;
  s.displayAttempts = 0;
  // FALLBACK begins each request at the first network, while SEQUENCE carries on from where the
  // index was left.
  if (displayType == DisplayType::FALLBACK || s.currentAdIndex >= s.activeNetworks) s.currentAdIndex = 0;
  if (displayCount < std::numeric_limits<int>::max()) ++displayCount;
  s.networks[static_cast<std::size_t>(s.currentAdIndex)]->loadAd();
}

// Each hand-over counts as one attempt, so a request stops after activeNetworks networks. With
// three networks and a start at index 1 the order is 1, 2, 0, and the third hand-over ends it.
void AdsController::adNetwork::loadNextNetwork() {
  Statics& s = statics();
  ++s.displayAttempts;
  // Past this check activeNetworks is at least 2, as displayAttempts is already at least 1, so the
  // modulo below cannot divide by zero.
  if (s.displayAttempts >= s.activeNetworks) return;
  for (std::size_t step = 0; step < s.networks.size(); ++step) {
    s.currentAdIndex = (s.currentAdIndex + 1) % s.activeNetworks;
    if (adNetwork* next = s.networks[static_cast<std::size_t>(s.currentAdIndex)]) return next->loadAd();
  }
}

void AdsController::adNetwork::advanceIndex() {
  Statics& s = statics();
  // activeNetworks is 0 after a refused order or OnDestroy, and the modulo needs a divisor above
  // zero.
  if (s.activeNetworks > 0) s.currentAdIndex = (s.currentAdIndex + 1) % s.activeNetworks;
}

services::AdNetwork* AdsController::adNetwork::network(std::size_t slot) const {
  const auto& networks = services::ServiceHub::of(controller_.device()).interstitialNetworks;
  return slot < networks.size() ? networks[slot] : nullptr;
}

AdMobObjectController* AdsController::adNetwork::houseAds() { return AdsManager::Instance().adsScript; }

}  // namespace ads

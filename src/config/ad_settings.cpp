/*
 * Reads the ad server addresses and decides which of them are acceptable. read stores addresses as
 * they come, one key per call, and check judges them together afterwards, because the plain-http
 * switch may stand on a later line than the addresses it governs.
 */
#include "config/ad_settings.h"

#include <algorithm>
#include <cctype>

namespace config {
namespace {

struct AddressKey {
  const char* key;
  std::string AdSettings::*field;
};

// Both read and check walk this table, so an address added here is recognised and also held to the
// scheme rule.
const AddressKey kAddressKeys[] = {
    {"AdServerAudienceNetwork", &AdSettings::audienceNetworkServer},
    {"AdServerAdMob", &AdSettings::adMobServer},
    {"AdServerChartboost", &AdSettings::chartboostServer},
    {"AdServerVideo", &AdSettings::videoServer},
    {"HouseAdsServer", &AdSettings::houseAdsServer},
};

constexpr std::string_view kHousePathEnd = "/ServerVarnok/";

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  // The prefix alone would let through a name such as 127.example.com; requiring digits and dots
  // throughout refuses it.
  return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// The host of "scheme://host[:port]/...", without the port.
std::string_view hostOf(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A bracketed IPv6 host has colons of its own: "[::1]:8080/x" must give "[::1]", where cutting
  // at the first colon would give "[". Without a closing bracket, npos + 1 wraps to 0 and the host
  // comes out empty, which isAllowedAdServer refuses.
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

AdSettings& AdSettings::active() {
  static AdSettings settings;
  return settings;
}

bool AdSettings::read(const std::string& key, const std::string& value, std::string& error) {
  if (key == "AdServerPlainHttp") {
    if (value != "yes" && value != "no") error = "settings: AdServerPlainHttp must be yes or no";
    // A malformed value also leaves plain http off.
    allowPlainHttp = value == "yes";
    return true;
  }
  for (const AddressKey& k : kAddressKeys) {
    if (key != k.key) continue;
    this->*(k.field) = value;
    return true;
  }
  return false;
}

bool AdSettings::check(std::string& error) const {
  for (const AddressKey& k : kAddressKeys) {
    const std::string& url = this->*(k.field);
    if (url.empty()) continue;
    if (!isAllowedAdServer(url, allowPlainHttp)) {
      error = std::string("settings: ") + k.key +
              " must be an https address, or http to this machine unless AdServerPlainHttp = yes";
      return false;
    }
  }
  const std::string_view house = houseAdsServer;
  // The ending is compared on the whole address, so a query such as "?x=/ServerVarnok/" would
  // match it too and is ruled out separately.
  if (!house.empty() && (!house.ends_with(kHousePathEnd) || house.find('?') != std::string_view::npos)) {
    error = "settings: HouseAdsServer must end with /ServerVarnok/";
    return false;
  }
  return true;
}

bool isAllowedAdServer(std::string_view url, bool plainHttp) {
  const bool blank = std::any_of(url.begin(), url.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
  });
  if (blank) return false;
  if (url.starts_with("https://")) return !hostOf(url.substr(8)).empty();
  if (!url.starts_with("http://")) return false;
  const std::string_view host = hostOf(url.substr(7));
  return !host.empty() && (plainHttp || isLoopbackHost(host));
}

}  // namespace config

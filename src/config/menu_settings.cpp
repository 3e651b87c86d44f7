/*
 * Holds the menu settings in use and fills such an object key by key. A known key gives true even
 * when its value is refused, so the caller has to look at error as well.
 */
#include "config/menu_settings.h"

namespace config {

MenuSettings& MenuSettings::active() {
  static MenuSettings settings;
  return settings;
}

bool MenuSettings::read(const std::string& key, const std::string& value, std::string& error) {
  if (key == "PrivacyPolicyUrl") {
    // A refused value leaves the member unchanged, here and for both keys below.
    if (value.starts_with("https://") || value.starts_with("http://")) {
      privacyPolicyUrl = value;
    } else {
      error = "settings: PrivacyPolicyUrl must be an http:// or https:// address";
    }
    return true;
  }
  if (key == "CoinsCommand") {
    if (value == "on" || value == "off") {
      coinsCommandEnabled = value == "on";
    } else {
      error = "settings: CoinsCommand must be on or off";
    }
    return true;
  }
  if (key == "CoinsCommandText") {
    if (!value.empty()) {
      coinsCommandText = value;
    } else {
      error = "settings: CoinsCommandText must not be empty";
    }
    return true;
  }
  return false;
}

}  // namespace config

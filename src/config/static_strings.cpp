/*
 * Gives the four service identifiers their single definitions, empty until something assigns them.
 */
#include "config/static_strings.h"

namespace config {

std::string StaticStrings::PhotonAppID;
std::string StaticStrings::PhotonChatID;
std::string StaticStrings::PlayFabTitleID;
std::string StaticStrings::adMobAndroidID;

}  // namespace config

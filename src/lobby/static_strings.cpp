/*
 * Gives the static string members of StaticStrings their single definition.
 */
#include "lobby/static_strings.h"

namespace lobby {

std::string StaticStrings::PhotonAppID;
std::string StaticStrings::PhotonChatID;
std::string StaticStrings::PlayFabTitleID;
std::string StaticStrings::adMobAndroidID;

}  // namespace lobby

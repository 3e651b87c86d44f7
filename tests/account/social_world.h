#pragma once

// Players in the menu (the lobby's test world) with a few steps of the friends and leaderboard
// windows: what the rows show, read as a player reads them.

#include <string>
#include <vector>

#include "lobby/lobby_world.h"
#include "sim/outcome.h"

namespace account::test {

using lobby::test::LobbyWorld;
using lobby::test::Player;
using lobby::test::Profile;

inline constexpr const char* kFriendsList = "MenuScene/FriendsWindow/List";
inline constexpr const char* kLeaderboardList = "MenuScene/LeaderboardsWindow/List";

// The rows of a list that are shown, each as its texts joined by "|" (name first).
std::vector<std::string> shownRows(Player& player, const std::string& list, const std::vector<std::string>& texts);
// The text an object shows; "(none)" when there is no such text.
std::string textAt(Player& player, const std::string& path);
// Writes the player's "PlayerName", as a profile editor would.
void rename(LobbyWorld& world, Player& player, const std::string& name);
// Adds `friendId` to the player's backend friend list, as the in-match menu does.
void befriend(LobbyWorld& world, Player& player, const std::string& friendId);

}  // namespace account::test

// PlayFabManager, friends and leaderboards: the backend's lists filled into
// the menu's friends and leaderboard windows. Every row is asked for by the
// account id, never by the display name, which its owner may have set to
// anything.
#include <memory>
#include <string>
#include <vector>

#include "account/facebook_friends_menu.h"
#include "account/facebook_manager.h"
#include "account/pref_keys.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/chat_service.h"
#include "services/service_hub.h"
#include "services/social_network.h"

namespace lobby {
namespace {

// Fetches friends and leaderboard lists from the backend and shows them in two steps. A list reply
// first puts rows with blank names into the window, then a user-data request for each id fills in
// the name, matched by row number and id. The menu pointer is read from GameManager inside the
// callbacks, because the window can disappear while a request is under way. The friends path also
// replaces the ids whose status the chat service follows. UpdatePlayerLeaderboard writes the
// statistic that GetLeaderboards reads.
std::string valueOr(const services::UserData& data, const std::string& key, std::string fallback) {
  const auto it = data.find(key);
  return it != data.end() ? it->second : fallback;
}

}  // namespace

// A social player's list also holds the accounts of his social-network friends.
void PlayFabManager::GetPlayfabFriends() {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  services::SocialNetwork* social = services::ServiceHub::of(device()).social;
  const bool socialAccount =
      device().prefs().getString(account::pref_keys::LoggedType) == account::pref_keys::LoggedFacebook;
  // Stays empty for other kinds of login, without a social network, or when that network holds no
  // token; the request then carries an empty string.
  const auto token = socialAccount && social != nullptr ? social->accessToken() : std::nullopt;
  backend->getFriendsListWithSocial(
      token ? token->tokenString : std::string(),
      whileAlive([this, backend](const std::vector<services::FriendEntry>& friends) {
        auto& gm = device().singleton<match::GameManager>();
        services::ChatService* chat = services::ServiceHub::of(device()).chat;
        // The previous ids must be unsubscribed before the list is overwritten below, since this
        // is the record of what was subscribed.
        if (chat != nullptr && !gm.friendsIDForStatus.empty()) chat->removeFriends(gm.friendsIDForStatus, {}, {});
        std::vector<std::string> ids;
        for (const auto& entry : friends) ids.push_back(entry.playerId);
        // Stored even when chat is missing or the menu is closed, so the next call knows which ids
        // to remove.
        gm.friendsIDForStatus = ids;
        if (chat != nullptr && !ids.empty()) chat->addFriends(ids, {}, {});
        account::FacebookFriendsMenu* menu = gm.facebookFriendsMenu;
        if (menu == nullptr) return;
        // One blank name per id keeps the two lists equally long: three friends give three ids and
        // three empty strings.
        menu->addPlayFabFriends(ids, std::vector<std::string>(ids.size()), {});
        menu->showFriends();
        if (fbManager != nullptr && device().prefs().getString(account::pref_keys::LoggedType) ==
                                        account::pref_keys::LoggedFacebook)
          fbManager->getFacebookInvitableFriends();
        for (std::size_t k = 0; k < ids.size(); ++k) {
          // The reply can arrive after ids has gone out of scope, so the callback keeps its own
          // copy of the id along with the row number.
          const std::string id = ids[k];
          backend->getUserData(
              id,
              whileAlive([this, k, id](const services::UserData& data) {
                const auto name = data.find("PlayerName");
                // Looked up again rather than captured, because the menu that was filled above may
                // be gone by now.
                auto* current = device().singleton<match::GameManager>().facebookFriendsMenu;
                if (name != data.end() && current != nullptr) current->updateName(static_cast<int>(k), name->second, id);
              }),
              whileAlive([this](const services::ServiceError& e) { OnPlayFabError(e); }));
        }
      }),
      whileAlive([this](const services::ServiceError& e) { OnPlayFabError(e); }));
}

// Sends two independent requests, whose replies may come in either order. The first gives the
// player's own place even when he is outside the top list; the second fills the rows.
void PlayFabManager::GetLeaderboards() {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  const std::string statistic(config::StaticStrings::leaderboardName);
  // A pointer, because capturing a reference by value in the lambdas below would copy the whole
  // GameManager.
  auto* gm = &device().singleton<match::GameManager>();
  backend->getLeaderboardAroundPlayer(
      statistic, 1,
      whileAlive([gm](const std::vector<services::LeaderboardEntry>& around) {
        if (!around.empty() && gm->facebookFriendsMenu != nullptr) {
          // Positions count from zero, so position 4 is shown as 5.
          gm->facebookFriendsMenu->updateMyLeaderboardObject(std::to_string(around.front().position + 1));
        }
      }),
      whileAlive([this](const services::ServiceError& e) { OnPlayFabError(e); }));
  backend->getLeaderboard(
      statistic, config::StaticStrings::showLeaderboardsPlayersCount,
      whileAlive([this, gm, backend](const std::vector<services::LeaderboardEntry>& top) {
        account::FacebookFriendsMenu* menu = gm->facebookFriendsMenu;
        if (menu == nullptr) return;
        std::vector<std::string> ids;
        for (std::size_t k = 0; k < top.size(); ++k) {
          ids.push_back(top[k].playerId);
          // When the player is in the top list, his place follows from the row number: k = 0 is
          // shown as 1.
          if (top[k].playerId == PlayFabId) menu->updateMyLeaderboardObject(std::to_string(k + 1));
        }
        menu->addLeaderboardsToMenu(ids, std::vector<std::string>(ids.size()), {}, -1);
        menu->showLeaderboards({}, {}, {});
        for (std::size_t k = 0; k < ids.size(); ++k) {
          const std::string id = ids[k];
          backend->getUserData(
              id,
              whileAlive([gm, k, id](const services::UserData& data) {
                const auto name = data.find("PlayerName");
                // Without a stored name the row keeps its blank one, and the coins are not shown
                // either.
                if (name == data.end() || gm->facebookFriendsMenu == nullptr) return;
                // An account with a name but no stored coins is listed with 0.
                const std::string coins = valueOr(data, std::string(account::MyPlayerData::CoinsKey), "0");
                gm->facebookFriendsMenu->updateNameLeaderboards(static_cast<int>(k), name->second, id, coins);
              }),
              whileAlive([this](const services::ServiceError& e) { OnPlayFabError(e); }));
        }
      }),
      whileAlive([this](const services::ServiceError& e) { OnPlayFabError(e); }));
}

void PlayFabManager::UpdatePlayerLeaderboard() {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  const auto& gm = device().singleton<match::GameManager>();
  // The coin balance is the ranking value, taken from the local player data. A failure is only
  // logged and does not go through OnPlayFabError.
  backend->updatePlayerStatistics(
      {{std::string(config::StaticStrings::leaderboardName), gm.myPlayerData.GetCoins()}},
      whileAlive([this] { device().log().info("Leaderboard update Complete"); }),
      whileAlive([this](const services::ServiceError& e) {
        device().log().error("Leaderboard Error: " + e.code + " " + e.message);
      }));
}

}  // namespace lobby

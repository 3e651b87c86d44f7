// The payout of the local player, the results window, sharing, the player
// card and its friend request, and the quick-chat window toggle.
#include <string>

#include "account/player_info_controller.h"
#include "ads/ad_mob_object_controller.h"
#include "engine/audio_source.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_widgets.h"
#include "engine/text.h"
#include "game/game_finish_window_controller.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "lobby/play_fab_manager.h"
#include "config/static_strings.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "services/backend_service.h"
#include "services/service_hub.h"
#include "services/share_sheet.h"
#include "services/social_network.h"

namespace game {
namespace {

constexpr const char* kApplicationId = "com.ludo.qorvi.new2020";

// The confirmation says what became of the request: the friend-request
// dialog shares the window and says it in its own words.
void confirm(engine::GameObject* window, const std::string& message) {
  // A missing window drops the message, while a window without a text child still opens. The text
  // is set before the window is shown.
  if (!window) return;
  if (engine::GameObject* text = window->findPath("Text"))
    if (auto* label = text->getComponent<engine::Text>()) label->text = message;
  window->setActive(true);
}

}  // namespace

std::string GameGUIController::storePageAddress() {
  return std::string("https://play.google.com/store/apps/details?id=") + kApplicationId;
}

// Each device pays only its own player, once, when it finishes: the first
// two places are paid from the prizes fixed at set-up; a private match
// counts no win.
void GameGUIController::payOut(int place) {
  match::GameManager& gm = gameManager();
  account::MyPlayerData& data = gm.myPlayerData;
  if (place == 1) {
    playAudio(WinSound);
    // The entries are new totals, not increments: 500 coins and a first prize of 100 are written
    // as "600". Coins and earnings both grow by the prize, and the win count, where there is one,
    // goes out in the same update.
    account::MyPlayerData::Entries values = {
        {"coinsLeaderboard", std::to_string(data.GetCoins() + firstPlacePrize)},
        {"TotalEarnings", std::to_string(data.GetTotalEarnings() + firstPlacePrize)}};
    if (gm.type == match::MyGameType::TwoPlayer) {
      values.emplace_back("TwoPlayerWins", std::to_string(data.GetTwoPlayerWins() + 1));
    } else if (gm.type == match::MyGameType::FourPlayer) {
      values.emplace_back("FourPlayerWins", std::to_string(data.GetFourPlayerWins() + 1));
    }
    data.UpdateUserData(values);
  } else if (place == 2) {
    // Second place earns its prize but no win. From third place on nothing is written.
    data.UpdateUserData({{"coinsLeaderboard", std::to_string(data.GetCoins() + secondPlacePrize)},
                         {"TotalEarnings", std::to_string(data.GetTotalEarnings() + secondPlacePrize)}});
  }
}

void GameGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  // Set before anything else, so the window and the ad come up once. From here on SetFinishGame,
  // receiveHandOver and the finish check change nothing more, which freezes the places shown.
  FinishWindowActive = true;
  std::vector<std::shared_ptr<match::PlayerObject>> otherPlayers;
  // Seats that left are neither active nor finished and so appear in neither list. A bot placed by
  // AddBotToListOfWinners is still active but marked finished, so it is listed only among the
  // finishers.
  for (const auto& seat : playerObjects)
    if (isActive(*seat) && !isFinished(*seat)) otherPlayers.push_back(seat);
  if (auto* window = GameFinishWindow ? GameFinishWindow->getComponent<GameFinishWindowController>() : nullptr)
    window->showWindow(playersFinished, otherPlayers, firstPlacePrize, secondPlacePrize);
  ads::AdMobObjectController::ShowAd(match::AdLocation::GameFinishWindow);
}

void GameGUIController::FacebookShare() {
  // Sharing is offered only to a player whose stored login type is Facebook; for others the button
  // does nothing.
  if (device().prefs().getString("LoggedType") != "Facebook") return;
  services::SocialNetwork* social = hub().social;
  if (!social) return;
  // The callbacks hold the device rather than this controller, and check alive first, since the
  // answer may come after the scene was left.
  engine::Device& d = device();
  std::weak_ptr<bool> alive = alive_;
  social->shareLink(
      storePageAddress(), std::string(config::StaticStrings::facebookShareLinkTitle), "",
      [&d, alive](const services::ShareLinkResult& result) {
        if (alive.expired()) return;
        if (result.cancelled) {
          d.log().info("ShareLink Error: cancelled");
        } else if (!result.postId.empty()) {
          d.log().info(result.postId);
        } else {
          if (lobby::PlayFabManager* manager = d.singleton<match::GameManager>().playfabManager)
            manager->addCoinsRequest(config::StaticStrings::rewardCoinsForShareViaFacebook);
          d.log().info("ShareLink success!");
        }
      },
      [&d, alive](const services::ServiceError& error) {
        if (!alive.expired()) d.log().info("ShareLink Error: " + error.message);
      });
}

void GameGUIController::ShareScreenShot() {
  services::ShareSheet* share = hub().share;
  if (!share) return;
  // The store address follows the text after a space. Both callbacks are empty, so the outcome of
  // sharing has no effect here.
  share->shareScreenshot(std::string(config::StaticStrings::ShareScreenShotText) + " " + storePageAddress(), {}, {});
}

// Only a seat still playing opens its card.
void GameGUIController::ButtonClick(const std::string& id) {
  // Stored even if no card opens, because AddFriendButtonClick takes its target from here.
  CurrentPlayerID = id;
  if (playerObjects.empty()) return;
  const int found = GetPlayerPosition(id);
  // An id with no seat falls back to seat 0, which exists because an empty list has returned
  // above.
  const match::PlayerObject& seat = *playerObjects[found < 0 ? 0 : found];
  const PlayerAvatarController* frame = avatarOf(seat);
  if (!frame || !frame->Active) return;
  if (auto* card = PlayerInfoWindow ? PlayerInfoWindow->getComponent<account::PlayerInfoController>() : nullptr)
    card->ShowPlayerInfo(seat.avatar, seat.name, seat.data);
}

void GameGUIController::AddFriendButtonClick() {
  // Bots are recognised by "_BOT" anywhere in the id. The player sees the same confirmation as for
  // a human, but neither the backend nor the room is told.
  if (CurrentPlayerID.find("_BOT") != std::string::npos) {
    device().log().info("Add Friend - It's bot!");
    confirm(addedFriendWindow, "Friend request sent");
    return;
  }
  services::BackendService* backend = hub().backend;
  if (!backend) return;
  std::weak_ptr<bool> alive = alive_;
  // Copied because another card may be opened before the backend answers, which would change
  // CurrentPlayerID; the event must name the player who was asked.
  const std::string asked = CurrentPlayerID;
  backend->addFriend(
      asked,
      [this, alive, asked] {
        if (alive.expired()) return;
        // Sent only after the backend has accepted the request. The fields are requester, name and
        // player asked; onAddFriend cuts at the first and last ";", so the name may contain one
        // but the ids may not. Every other device drops the event unless the last field is its own
        // id.
        raise(static_cast<std::uint8_t>(match::EnumPhoton::AddFriend),
              myId + ";" + gameManager().nameMy + ";" + asked);
        confirm(addedFriendWindow, "Friend request sent");
        device().log().info("Added friend successfully");
      },
      [this, alive](const services::ServiceError& error) {
        if (alive.expired()) return;
        // On failure the window shows the backend's reason and no event is raised, so the other
        // player sees no invitation.
        confirm(addedFriendWindow, "Not added: " + error.message);
        device().log().error("Error adding friend: " + error.code);
      });
}

void GameGUIController::ShowHideChatWindow() {
  if (!ChatWindow) return;
  // The new state is worked out once and used for both window and caption, so they agree: an open
  // window gives "X", a closed one "CHAT".
  const bool open = !ChatWindow->activeSelf();
  ChatWindow->setActive(open);
  if (auto* label = engine::widgets::caption(ChatButton)) label->text = open ? "X" : "CHAT";
}

}  // namespace game

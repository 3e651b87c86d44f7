// PlayFabManager, challenges: an invitation to the private room this player
// waits in, sent as a private chat message.
#include <string>

#include "account/facebook_friends_menu.h"
#include "engine/device.h"
#include "chat/invitation_message.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/chat_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace lobby {
namespace {

void notice(match::GameManager& gm, const std::string& message) {
  if (gm.facebookFriendsMenu != nullptr) gm.facebookFriendsMenu->showChallengeNotice(message);
}

}  // namespace

// A code kept from an earlier room would send the friend to a room that is
// gone or someone else's: only a player waiting in his private room invites.
void PlayFabManager::challengeFriend(const std::string& id, const std::string& message) {
  auto& gm = device().singleton<match::GameManager>();
  services::RoomService* service = rooms();
  const services::RoomInfo* room = service != nullptr ? service->currentRoom() : nullptr;
  if (room == nullptr || gm.type != match::MyGameType::Private || gm.JoinedByID || room->name != gm.privateRoomID) {
    device().log().warn("Challenge not sent: not waiting in a private room");
    notice(gm, "Create a private room first: challenges invite friends to it.");
    return;
  }
  services::ChatService* chatService = services::ServiceHub::of(device()).chat;
  if (chatService == nullptr) return;
  chatService->sendPrivateMessage(
      id, chat::invitationText(gm.nameMy, message),
      whileAlive([this](bool delivered) {
        auto& manager = device().singleton<match::GameManager>();
        if (delivered) return notice(manager, "Invitation sent.");
        device().log().warn("Challenge not delivered: the friend is offline");
        notice(manager, "Your friend is offline.");
      }),
      whileAlive([this](const services::ServiceError& e) {
        device().log().error("Challenge error: " + e.message);
        notice(device().singleton<match::GameManager>(), "The invitation could not be sent.");
      }));
  device().log().info("Send invitation to: " + id);
}

}  // namespace lobby

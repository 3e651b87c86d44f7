// PlayFabManager, challenges: an invitation to the private room this player
// waits in, sent as a private chat message.
#include <string>

#include "engine/device.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/chat_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace lobby {

// A code kept from an earlier room would send the friend to a room that is
// gone or someone else's: only a player waiting in his private room invites.
void PlayFabManager::challengeFriend(const std::string& id, const std::string& message) {
  auto& gm = device().singleton<match::GameManager>();
  services::RoomService* service = rooms();
  const services::RoomInfo* room = service != nullptr ? service->currentRoom() : nullptr;
  if (room == nullptr || gm.type != match::MyGameType::Private || room->name != gm.privateRoomID) {
    device().log().warn("Challenge not sent: not waiting in a private room");
    return;
  }
  services::ChatService* chat = services::ServiceHub::of(device()).chat;
  if (chat == nullptr) return;
  chat->sendPrivateMessage(
      id, "INVITE_TO_PLAY_PRIVATE;" + gm.nameMy + ";" + message,
      whileAlive([this](bool delivered) {
        if (!delivered) device().log().warn("Challenge not delivered: the friend is offline");
      }),
      whileAlive([this](const services::ServiceError& e) { device().log().error("Challenge error: " + e.message); }));
  device().log().info("Send invitation to: " + id);
}

}  // namespace lobby

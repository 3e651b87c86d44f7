/*
 * On scene start, a device whose match record marks it as room owner raises one room event;
 * without a room service nothing is sent, and the empty callbacks ignore success and failure
 * alike.
 */
#include "game/game_init_script.h"

#include <variant>

#include "engine/device.h"
#include "match/game_manager.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace game {

void GameInitScript::Start() {
  if (!device().singleton<match::GameManager>().roomOwner) return;
  if (services::RoomService* rooms = services::ServiceHub::of(device()).rooms)
    rooms->raiseEvent(kRoomOwnerStarted, std::monostate{}, [] {}, [](const services::ServiceError&) {});
}

}  // namespace game

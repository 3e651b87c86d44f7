/*
 * Runs the in-match menu's actions. Adding a friend takes the opponent's id from the room service
 * and passes it to the backend, whose success answer hides the add-friend control. Leaving
 * requests the menu scene, exits the room and resets the shared GameManager. Services are looked
 * up at each call and may be absent.
 */
#include "account/play_fab_add_friend.h"

#include "config/static_strings.h"
#include "engine/animator.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace account {
namespace {

// Nobody acts on it; the room learns that a friend request went out.
constexpr std::uint8_t kFriendAddedEvent = 192;

}  // namespace

// The room service's user id, set by the server: a nickname is whatever its
// owner chose, so it never names whose friend list grows.
std::optional<std::string> PlayFabAddFriend::firstOpponentId(engine::Device& device) {
  services::RoomService* rooms = services::ServiceHub::of(device).rooms;
  if (rooms == nullptr || rooms->currentRoom() == nullptr) return std::nullopt;
  const auto others = rooms->otherPlayers();
  if (others.empty()) return std::nullopt;
  return others.front().userId;
}

void PlayFabAddFriend::hideAddFriendControl(engine::GameObject* button, engine::GameObject* panel) {
  if (button != nullptr) button->setActive(false);
  if (panel != nullptr) panel->rect().size.y = kHeightWithoutAddFriend;
}

void PlayFabAddFriend::play(const char* state) {
  // Without a menu object or an Animator on it nothing plays, so callers need no check of their
  // own.
  if (menuObject == nullptr) return;
  if (auto* animator = menuObject->getComponent<engine::Animator>()) animator->play(state);
}

void PlayFabAddFriend::showMenu() { play("ShowMenuAnimation"); }

void PlayFabAddFriend::hideMenu() { play("hideMenuAnimation"); }

void PlayFabAddFriend::AddFriend() {
  // Comes before the early returns, so the menu closes even offline or with no opponent in the
  // room.
  hideMenu();
  auto& gm = device().singleton<match::GameManager>();
  if (gm.offlineMode) return;
  const auto opponent = firstOpponentId(device());
  auto& hub = services::ServiceHub::of(device());
  if (!opponent || hub.backend == nullptr) return;
  // hub.rooms needs no null check here, because firstOpponentId returns an id only when the room
  // service exists. The event goes out before the backend answers, so the room hears of the
  // request even if it is then refused.
  hub.rooms->raiseEvent(kFriendAddedEvent, services::EventContent{std::int32_t{1}}, {}, {});
  // The callbacks capture the device and not this component, which may be gone with its scene by
  // the time the backend answers.
  engine::Device* d = &device();
  hub.backend->addFriend(
      *opponent,
      [d] {
        d->log().info("Added friend successfully");
        auto& manager = d->singleton<match::GameManager>();
        hideAddFriendControl(manager.friendButtonMenu, manager.smallMenu);
      },
      [d](const services::ServiceError& e) { d->log().error("Error adding friend: " + e.code); });
}

void PlayFabAddFriend::LeaveGame() {
  engine::Device& d = device();
  auto& gm = d.singleton<match::GameManager>();
  d.scenes().loadScene("MenuScene");
  services::RoomService* rooms = services::ServiceHub::of(d).rooms;
  if (rooms != nullptr) {
    rooms->setBackgroundTimeout(config::StaticStrings::photonDisconnectTimeoutLong, {}, {});
    d.log().info("Timeout 3");
    rooms->leaveRoom(false, {}, {});
  }
  // Ownership is kept in both managers; clearing just one would leave the other still claiming the
  // room that was left.
  if (gm.playfabManager != nullptr) gm.playfabManager->roomOwner = false;
  gm.roomOwner = false;
  gm.resetAllData();
}

}  // namespace account

/*
 * Lends the menu's two objects to GameManager, then decides whether the add-friend control stays.
 * Offline it is hidden at once; online it stays until the backend's friend list arrives and turns
 * out to hold the opponent's id. A missing backend or a failed request leaves it visible.
 */
#include "account/check_if_player_is_friend.h"

#include <string>
#include <vector>

#include "account/play_fab_add_friend.h"
#include "engine/device.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace account {

void CheckIfPlayerIsFriend::Start() {
  auto& gm = device().singleton<match::GameManager>();
  gm.smallMenu = mainObject;
  gm.friendButtonMenu = AddFriendButton;
  if (gm.offlineMode) {
    PlayFabAddFriend::hideAddFriendControl(AddFriendButton, mainObject);
    return;
  }
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  // Compared with the room service's user id of the opponent, as the friend list holds account ids.
  const auto opponent = PlayFabAddFriend::firstOpponentId(device());
  backend->getFriendsList(
      [this, weak = std::weak_ptr<char>(lifetime_), opponent](const std::vector<services::FriendEntry>& friends) {
        // The answer can come after this component is gone, so lifetime_ is tested before any
        // member is touched.
        if (weak.expired() || !opponent) return;
        for (const auto& entry : friends) {
          if (entry.playerId != *opponent) continue;
          device().log().info("Already friends");
          PlayFabAddFriend::hideAddFriendControl(AddFriendButton, mainObject);
          return;
        }
      },
      [this, weak = std::weak_ptr<char>(lifetime_)](const services::ServiceError& e) {
        if (!weak.expired()) device().log().error("Playfab Error: " + e.message);
      });
}

void CheckIfPlayerIsFriend::OnDestroy() {
  auto& gm = device().singleton<match::GameManager>();
  // Cleared only while they still point at this menu's objects, so whatever another menu has
  // registered since is kept.
  if (gm.smallMenu == mainObject) gm.smallMenu = nullptr;
  if (gm.friendButtonMenu == AddFriendButton) gm.friendButtonMenu = nullptr;
}

}  // namespace account

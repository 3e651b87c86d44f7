/*
 * Shows one requester at a time, a newer request replacing the remembered id, and closes on
 * acceptance even when no backend request follows.
 */
#include "game/friend_request_dialog.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace game {

void FriendRequestDialog::showInvitationDialog(const std::string& id, const std::string& name,
                                               const std::optional<std::string>& /*room*/) {
  requesterId_ = id;
  if (auto* text = Message ? Message->getComponent<engine::Text>() : nullptr)
    text->text = name + " want to add you to Friends";
  if (Window) Window->setActive(true);
}

void FriendRequestDialog::Accept() {
  Close();
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (!backend || requesterId_.empty()) return;
  // The callbacks capture the device and not this, so they don't touch the dialog if it is gone
  // when the answer comes; the device must outlive them.
  engine::Device& d = device();
  backend->addFriend(
      requesterId_, [&d] { d.log().info("Added friend successfully"); },
      [&d](const services::ServiceError& error) { d.log().error("Error adding friend: " + error.code); });
}

void FriendRequestDialog::Close() {
  if (Window) Window->setActive(false);
}

}  // namespace game

/*
 * Shows a friend request, sends the player's acceptance to the backend and reports the outcome in
 * a second window. showInvitationDialog stores the requester's id and accept reads it later, so a
 * newer request replaces the one that would be accepted.
 */
#include "chat/photon_chat_listener2.h"

#include "engine/animator.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace chat {
namespace {

}  // namespace

void PhotonChatListener2::Start() {
  if (animator == nullptr) animator = gameObject().getComponent<engine::Animator>();
  device().singleton<match::GameManager>().invitationDialog = &gameObject();
}

void PhotonChatListener2::OnDestroy() {
  auto& gm = device().singleton<match::GameManager>();
  // Another dialog may have registered itself since Start, so the pointer is cleared only while it
  // still names this object.
  if (gm.invitationDialog == &gameObject()) gm.invitationDialog = nullptr;
}

void PhotonChatListener2::showInvitationDialog(const std::string& requesterId, const std::string& requesterName,
                                               const std::optional<std::string>& room) {
  friendID = requesterId;
  show(rejectButton, true);
  show(acceptButton, true);
  senderID = requesterName;
  roomName = room;
  type = "invited";
  if (text != nullptr) text->text = requesterName + " want to add you to Friends";
  show(panel, true);
  if (animator != nullptr) animator->play(kShowState);
}

// A refusal opens the confirmation window too, saying so: a player told "added" who was not
// would look for a friend who never comes.
void PhotonChatListener2::accept() {
  if (animator != nullptr) animator->play(kHideState);
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  // Without a backend or a requester id the dialog merely closes, and the confirmation window is
  // left as it was.
  if (backend == nullptr || friendID.empty()) return;
  // The answer can come after this component is destroyed. lifetime_ goes with it, so the expired
  // weak pointer stops the callback before it touches a member; capturing the shared pointer
  // itself would defeat the test.
  const auto confirm = [this, weak = std::weak_ptr<char>(lifetime_)](const std::string& message) {
    if (weak.expired()) return;
    if (addedFriendText != nullptr) addedFriendText->text = message;
    show(addedFriendWindow, true);
  };
  // Captured apart from the component, so the outcome is logged even when the dialog is gone.
  engine::Device& d = device();
  backend->addFriend(
      friendID,
      [&d, confirm] {
        d.log().info("Added friend successfully");
        confirm("Added to your friends");
      },
      [&d, confirm](const services::ServiceError& error) {
        d.log().error("Error adding friend: " + error.code);
        confirm("Not added: " + error.message);
      });
}

void PhotonChatListener2::hideDialog(const std::string& /*answer*/) {
  if (animator != nullptr) animator->play(kHideState);
}

}  // namespace chat

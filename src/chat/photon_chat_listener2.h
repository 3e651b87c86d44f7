#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"

namespace engine {
class Animator;
class GameObject;
class Text;
}  // namespace engine

namespace chat {

// The match screen's friend-request dialog: "<name> want to add you to Friends". Accepting asks
// the backend to befriend the requester, and the confirmation window says whether it did.
class PhotonChatListener2 : public engine::Component {
 public:
  static constexpr const char* kShowState = "AddFriendAnimation";
  static constexpr const char* kHideState = "InvitationDialogHide";

  // Scene references
  engine::Animator* animator = nullptr;
  // The dialog's window: shown with the show state, hidden when the hide state ends.
  engine::GameObject* panel = nullptr;
  engine::Text* text = nullptr;
  engine::GameObject* rejectButton = nullptr;
  engine::GameObject* acceptButton = nullptr;
  engine::GameObject* addedFriendWindow = nullptr;
  engine::Text* addedFriendText = nullptr;

  // The last request: the requester's name, no room, "invited"; the requester's account id.
  std::string senderID;
  std::optional<std::string> roomName;
  std::string type;
  std::string friendID;

  // Registers the dialog as GameManager.invitationDialog; unregisters when it goes.
  void Start() override;
  void OnDestroy() override;

  // Shows a friend request from account `requesterId` shown as `requesterName`.
  void showInvitationDialog(const std::string& requesterId, const std::string& requesterName,
                            const std::optional<std::string>& room);
  // Befriends the requester at the backend and closes the dialog.
  void accept();
  // Closes the dialog.
  void hideDialog(const std::string& answer);

 private:
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace chat

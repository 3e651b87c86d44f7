#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/task.h"
#include "services/room_service.h"

namespace engine {
class Animator;
class GameObject;
class Text;
}  // namespace engine

namespace chat {

// The menu's private-room invitation dialog. Accepting joins the invited room as a code join
// does: the room is looked up in the lobby by its code, and its own fee and rules variant apply;
// the fee the message named is only shown. A player waiting in another room leaves it first, and
// joins once the room service has him back at the matchmaking server.
class PhotonChatListener : public engine::Component, public services::RoomListener {
 public:
  static constexpr const char* kAccepted = "accepted";
  static constexpr const char* kShowState = "InvitationDialogShow";
  static constexpr const char* kHideState = "InvitationDialogHide";
  // How long an accepted invitation waits for its room to show in the lobby.
  static constexpr double kLobbyWaitSeconds = 5.0;

  // Scene references
  engine::Animator* animator = nullptr;
  // The dialog's window: shown with the show state, hidden when the hide state ends.
  engine::GameObject* panel = nullptr;
  engine::Text* text = nullptr;
  engine::Text* payoutCoinsText = nullptr;
  engine::GameObject* okButton = nullptr;
  engine::GameObject* rejectButton = nullptr;
  engine::GameObject* acceptButton = nullptr;
  // Shows and resets the waiting screen (the menu's SetMyData.MatchPlayer).
  std::function<void()> showWaitingScreen;

  // The last invitation: its fee text, its room code, "invited".
  std::string senderID;
  std::string roomName;
  std::string type;
  bool leftRoom = false;
  bool Joined = false;

  // Registers the dialog as GameManager.invitationDialog and listens to the room service.
  void Start() override;
  void OnDestroy() override;

  // Shows an invitation from `name` to room `room` at the fee text `id`, unless invitations are
  // switched off. `type` and `tableNumber` are not used.
  void showInvitationDialog(int type, const std::string& name, const std::string& id, const std::string& room,
                            int tableNumber);
  // The player's answer: "accepted" follows the invitation, anything else only closes.
  void hideDialog(const std::string& answer);
  // Joins the invited room when the answer is "accepted".
  void JoinRoom(const std::string& answer);

  // Back at the matchmaking server after leaving a room for the invitation: the join follows.
  void onConnectedToMaster() override;

 private:
  engine::Task joinWhenListed(std::string code);
  void say(const std::string& message);

  services::RoomService* listened_ = nullptr;
  int fee_ = 0;
};

}  // namespace chat

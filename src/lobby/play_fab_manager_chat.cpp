// PlayFabManager, the chat side: the connection it owns, a new token when the
// chat service refuses the old one, and friends' statuses to the friends window.
#include <memory>

#include "account/facebook_friends_menu.h"
#include "account/shown_name.h"
#include "chat/chat_connection.h"
#include "chat/photon_chat_listener.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace lobby {

chat::ChatConnection& PlayFabManager::startChatConnection(services::ChatService& chat) {
  if (chatConnection) return *chatConnection;
  chat::ChatConnection::Hooks hooks;
  hooks.reconnect = [this] { connectToChat(); };
  hooks.renewToken = [this] { renewChatToken(); };
  hooks.friendStatus = [this](int status, const std::string& userId) {
    if (auto* menu = device().singleton<match::GameManager>().facebookFriendsMenu) menu->updateFriendStatus(status, userId);
  };
  // Only the menu's dialog takes invitations: during a match nobody is asked.
  hooks.invitation = [this](const chat::Invitation& invitation) {
    engine::GameObject* dialog = device().singleton<match::GameManager>().invitationDialog;
    auto* listener = dialog != nullptr ? dialog->getComponent<chat::PhotonChatListener>() : nullptr;
    if (listener != nullptr)
      listener->showInvitationDialog(0, account::shownName(invitation.name), std::to_string(invitation.fee),
                                     invitation.code, 0);
  };
  hooks.signedInElsewhere = [this] {
    chatSignedInElsewhere = true;
    if (auto* menu = device().singleton<match::GameManager>().facebookFriendsMenu)
      menu->showChallengeNotice("Signed in on another device: friends' status and invitations stopped here.");
  };
  chatConnection = std::make_shared<chat::ChatConnection>(*this, chat, PlayFabId, std::move(hooks));
  return *chatConnection;
}

// Room-service tokens expire; the chat service takes the same kind.
void PlayFabManager::renewChatToken() {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  backend->getRoomServiceToken(
      config::StaticStrings::PhotonAppID,
      whileAlive([this](const services::RoomServiceToken& token) {
        authToken = token.token;
        connectToChat();
      }),
      whileAlive([this](const services::ServiceError& e) {
        OnPlayFabError(e);
        connectToChat();
      }));
}

}  // namespace lobby

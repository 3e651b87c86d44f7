// PlayFabManager: its life on the device, the common tail of every sign-in
// (token, room and chat services, record load) and the room-service
// connection state.
#include <string>

#include "account/connection_lost_controller.h"
#include "account/facebook_manager.h"
#include "account/user_data_writes.h"
#include "chat/chat_connection.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "config/static_strings.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/chat_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace lobby {
namespace {

// Takes a signed-in player to the online services and tears the session down again. It waits until
// no user-data write is pending, asks for a room-service token, and with it connects the rooms,
// requests the player's record and connects chat. Room-service events then maintain isInMaster and
// isInLobby, which matchmaking and the menu load wait for. The manager registers itself with the
// room service in Awake and with GameManager in Start, and undoes both in OnDestroy. A disconnect
// ends the session through switchUser, which returns to the login scene.
constexpr double kTokenWaitSeconds = 0.1;
constexpr const char* kTokenWaitMethod = "checkIfCanGetPhotonToken";

// Inner blanks stay: " a b " becomes "a b". Text made only of blanks gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The account id fills the first two fields, and rooms and chat both sign in with the same form.
services::CustomAuth customAuth(const std::string& playFabId, const std::string& token) {
  return services::CustomAuth{playFabId, playFabId, token};
}

}  // namespace

void PlayFabManager::Awake() {
  services::RoomService* rooms = services::ServiceHub::of(device()).rooms;
  if (!rooms) return;
  // Starts from the current settings so that only the app id and region change and the rest, such
  // as the port, is kept.
  services::RoomSettings settings = rooms->settings();
  settings.appId = config::StaticStrings::PhotonAppID;
  settings.region = "eu";
  rooms->setSettings(settings);
  device().log().info("PORT: " + std::to_string(settings.port));
  rooms->addListener(*this);
  // Remembered so that OnDestroy can tell whether the hub still holds the service this listener
  // was added to.
  listenedRooms_ = rooms;
}

void PlayFabManager::Start() {
  // The manager has to outlive scene changes, which is why switchUser destroys its object
  // explicitly.
  device().dontDestroyOnLoad(gameObject());
  match::GameManager::Instance().playfabManager = this;
  if (engine::GameObject* fb = device().find(account::FacebookManager::kObjectName)) {
    fbManager = fb->getComponent<account::FacebookManager>();
  }
  startRoomSide();
}

void PlayFabManager::Update(double) {
  // Chat is driven by polling, so it needs this call on every update, whether or not a connection
  // has been started.
  if (services::ChatService* chat = services::ServiceHub::of(device()).chat) chat->service();
}

void PlayFabManager::OnDestroy() {
  // The room client may be gone already when the device shuts down.
  if (listenedRooms_ && listenedRooms_ == services::ServiceHub::of(device()).rooms) listenedRooms_->removeListener(*this);
  listenedRooms_ = nullptr;
  // Cleared only if it still points here, since a newer manager may already have registered
  // itself.
  if (match::GameManager::Instance().playfabManager == this) match::GameManager::Instance().playfabManager = nullptr;
}

// Each call schedules a single check, so even the first one comes 0.1 seconds later.
void PlayFabManager::GetPhotonToken() { invoke(kTokenWaitMethod, kTokenWaitSeconds, [this] { checkIfCanGetPhotonToken(); }); }

// Polls instead of joining the write requests: a refused write is re-sent
// until accepted, so the wait lasts exactly as long as writes are pending.
void PlayFabManager::checkIfCanGetPhotonToken() {
  const int pending = match::GameManager::Instance().gameStartUserDataUpdateCounter;
  device().log().info("Pending user data updates: " + std::to_string(pending));
  // With two writes pending this schedules another check and returns; the token is requested only
  // once the counter reads 0.
  if (pending != 0) {
    GetPhotonToken();
    return;
  }
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (!backend) {
    // Reported like a refused request, so a missing backend takes the same error path.
    OnPlayFabError({services::errc::Unavailable, "no backend service on this device"});
    return;
  }
  backend->getRoomServiceToken(trimmed(config::StaticStrings::PhotonAppID),
                               whileAlive([this](const services::RoomServiceToken& token) {
                                 OnPhotonAuthenticationSuccess(token);
                               }),
                               whileAlive([this](const services::ServiceError& error) { OnPlayFabError(error); }));
}

void PlayFabManager::OnPhotonAuthenticationSuccess(const services::RoomServiceToken& result) {
  services::ServiceHub& hub = services::ServiceHub::of(device());
  // Done before the token is used or anything further is logged.
  device().log().registerSecret(result.token);
  device().log().info("Room-service token received for " + PlayFabId);
  if (hub.rooms) {
    hub.rooms->connect(customAuth(PlayFabId, result.token), kGameVersion, PlayFabId, {},
                       whileAlive([this](const services::ServiceError& error) { OnPlayFabError(error); }));
  }
  // Must be stored before connectToChat, which reads it from the member.
  authToken = result.token;
  // Does not wait for the room connection started above; waitForMenu brings the two together by
  // holding the menu back until the lobby is joined.
  getPlayerDataRequest();
  connectToChat();
}

void PlayFabManager::connectToChat() {
  services::ChatService* chat = services::ServiceHub::of(device()).chat;
  if (!chat) return;
  match::GameManager::Instance().chatClient = chat;
  // Tells switchUser that there is a chat session to disconnect.
  chatStarted_ = true;
  // The connection object is created on the first call and reused later, so a renewed token goes
  // through the same object.
  startChatConnection(*chat).connect(config::StaticStrings::PhotonChatID, kGameVersion,
                                     customAuth(PlayFabId, authToken));
}

// Stored preferences stay, so the new start scene signs in again with the
// same kind. Writes of the old session are dropped with it.
void PlayFabManager::switchUser() {
  // The device and GameManager are held as local references because the loop below destroys this
  // manager's own object, and the remaining steps work only through them.
  engine::Device& d = device();
  match::GameManager& gm = match::GameManager::Instance();
  services::ServiceHub& hub = services::ServiceHub::of(d);
  if (hub.chat && chatStarted_) hub.chat->disconnect();
  gm.chatClient = nullptr;
  account::UserDataWrites::of(d).abandonAll();
  for (const std::string_view name :
       {std::string_view(kObjectName), account::FacebookManager::kObjectName,
        account::ConnectionLostController::kObjectName}) {
    if (engine::GameObject* object = d.find(name)) object->destroy();
  }
  gm.avatarMy.clear();
  gm.logged = false;
  // GameManager outlives the session, so the old player's record has to be replaced by hand before
  // the next sign-in.
  gm.myPlayerData = account::MyPlayerData();
  gm.resetAllData();
  d.scenes().loadScene("LoginSplash");
}

void PlayFabManager::onConnectedToMaster() {
  isInMaster = true;
  services::RoomService* rooms = services::ServiceHub::of(device()).rooms;
  // Joining is skipped when the service is already in a lobby; isInLobby itself is set only by
  // onJoinedLobby.
  if (rooms && !rooms->inLobby()) {
    rooms->joinLobby({}, whileAlive([this](const services::ServiceError& error) { OnPlayFabError(error); }));
  }
}

void PlayFabManager::onJoinedLobby() { isInLobby = true; }

void PlayFabManager::onLeftLobby() {
  isInLobby = false;
  // Cleared as well, so waiting coroutines hold until the master connection and the lobby have
  // both been reported again.
  isInMaster = false;
}

void PlayFabManager::onDisconnected(const std::string& cause) {
  device().log().warn("Room service disconnected: " + cause);
  // The cause is only logged; whatever it was, the player goes back to the login scene.
  switchUser();
}

}  // namespace lobby

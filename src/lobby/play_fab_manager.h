#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/my_player_data.h"
#include "engine/component.h"
#include "services/backend_types.h"
#include "services/room_service.h"
#include "services/service_error.h"

namespace engine {
class GameObject;
class InputField;
}  // namespace engine
namespace account {
class FacebookManager;
}

namespace lobby {

// The long-lived manager of the backend and the room service, created by the
// start scene and kept across scene loads: sign-in and the player's data
// (play_fab_manager_sign_in.cpp, _session.cpp, _player_data.cpp), rooms,
// bots and the game start.
class PlayFabManager : public engine::Component, public services::RoomListener {
 public:
  static constexpr int kBotScriptEntries = 100;
  // The application version both the room and the chat service are given.
  static constexpr const char* kGameVersion = "1.0_com.ludo.qorvi.new2020";
  static constexpr const char* kObjectName = "PlayFabManager";

  // Lifecycle (play_fab_manager_session.cpp)
  // Applies the room-service settings and listens to the room service.
  void Awake() override;
  // Keeps the object across scene loads, registers it in GameManager and
  // finds the "FacebookManager".
  void Start() override;
  // Services the chat client once a frame while it is connecting or connected.
  void Update(double deltaTime) override;
  bool wantsUpdate() const override { return chatStarted_; }
  void OnDestroy() override;

  // Sign-in state
  std::string PlayFabId;
  std::string authToken;
  account::FacebookManager* fbManager = nullptr;
  // Room-service connection: at the matchmaking server, in the lobby.
  bool isInMaster = false;
  bool isInLobby = false;

  // Login-screen objects, set by the start scene.
  engine::InputField* loginEmail = nullptr;
  engine::InputField* loginPassword = nullptr;
  engine::GameObject* loginInvalidEmailorPassword = nullptr;
  engine::GameObject* loginCanvas = nullptr;
  engine::InputField* regiterEmail = nullptr;
  engine::InputField* registerPassword = nullptr;
  engine::InputField* registerNickname = nullptr;
  engine::GameObject* registerInvalidInput = nullptr;
  engine::GameObject* registerCanvas = nullptr;
  engine::InputField* resetPasswordEmail = nullptr;
  engine::GameObject* resetPasswordInformationText = nullptr;

  // Sign-in (play_fab_manager_sign_in.cpp)
  // Guest: the device's "unique_identifier" as custom id, created once.
  void Login();
  // E-mail: the saved pair when there is one, else the login inputs.
  void LoginWithEmailAccount();
  // Registration from the register inputs, after checking them.
  void RegisterNewAccountWithID();
  // Asks for the account-recovery mail of the reset input's address.
  void resetPassword();
  // Backend sign-in with the social network's current access token.
  void LoginWithFacebook();
  // Links the social account to the signed-in one (forced) for a coin reward.
  void LinkFacebookAccount();
  // Writes the initial data when the account's record lacks "TitleFirstLogin".
  void CheckIfFirstTitleLogin(const std::string& id, bool fb);
  // Logs "Playfab Error: " and the backend's message.
  void OnPlayFabError(const services::ServiceError& error);

  // The common tail of every sign-in (play_fab_manager_session.cpp)
  // Starts the token wait.
  void GetPhotonToken();
  // Every 0.1 s until every sign-in write is confirmed, then asks the backend
  // for a room-service token.
  void checkIfCanGetPhotonToken();
  // Connects the room and chat services with the token and loads the record.
  void OnPhotonAuthenticationSuccess(const services::RoomServiceToken& result);
  // Connects the chat service with the account id and the token.
  void connectToChat();
  // Back to the start scene after the room-service connection was lost; it
  // signs in again with the stored kind.
  void switchUser();

  // Room-service connection (play_fab_manager_session.cpp)
  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onLeftLobby() override;
  void onDisconnected(const std::string& cause) override;

  // Player data (play_fab_manager_player_data.cpp)
  // Writes the initial data of a new account into the player's record.
  void setInitNewAccountData(bool fb);
  // Adds count (may be negative) to the player's coins.
  void addCoinsRequest(int count);
  // Records a bought chat pack or emoji set in the owned-item lists.
  void updateBoughtChats(int index);
  void UpdateBoughtEmojis(int index);
  // Loads the player's own record, then opens "MenuScene" once the room
  // service is at the matchmaking server and in the lobby.
  void getPlayerDataRequest();
  // Sets the backend display name to the account id; re-sent until accepted.
  void updateDisplayName();

  // Bot script
  // A new script: 100 die values 1..6, ";", 100 waiting times between
  // max(playerTime / 10, 1.5) and playerTime × 0.125 seconds.
  std::string generateBotMoves();
  // Replaces GameManager's bot lists with the script's content. A text that
  // is not a script leaves both lists empty; the reason is logged and
  // returned.
  std::optional<std::string> extractBotMoves(std::string_view data);

 private:
  // Sign-in helpers (play_fab_manager_sign_in.cpp)
  // Takes the account's stored "PlayerName" as nameMy, or writes nameMy (and
  // for a social account the social picture) when the record has none.
  void fetchStoredName(const std::string& id, bool social);
  // A failed guest or social sign-in or link: the connection-lost dialog.
  void showConnectionLost();

  // Player data helpers (play_fab_manager_player_data.cpp)
  void sendDisplayName(int failures);
  engine::Task waitForMenu();

  // Wraps a service callback so that it does nothing once this manager is
  // gone: a sign-out destroys it while answers may still be on their way.
  template <class F>
  auto whileAlive(F f) {
    return [weak = std::weak_ptr<char>(lifetime_), f = std::move(f)](auto&&... args) {
      if (!weak.expired()) f(std::forward<decltype(args)>(args)...);
    };
  }

  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
  services::RoomService* listenedRooms_ = nullptr;
  bool chatStarted_ = false;
};

}  // namespace lobby

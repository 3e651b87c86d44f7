#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/my_player_data.h"
#include "engine/component.h"
#include "engine/task.h"
#include "match/picture.h"
#include "services/backend_types.h"
#include "services/chat_service.h"
#include "services/room_service.h"
#include "services/service_error.h"

namespace engine {
class GameObject;
class InputField;
class Random;
}  // namespace engine
namespace account {
class FacebookManager;
class FacebookFriendsMenu;
}  // namespace account

namespace chat {
class ChatConnection;
}  // namespace chat

namespace lobby {

class ControlAvatars;

// The long-lived manager of the backend and the room service, created by the
// start scene and kept across scene loads: sign-in and the player's data
// (play_fab_manager_sign_in.cpp, _session.cpp, _player_data.cpp), rooms,
// bots and the game start (play_fab_manager_rooms.cpp, _seats.cpp, _start.cpp).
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
  // A new guest's name: "Guest" and six digits, each drawn from 0 to 8.
  static std::string newGuestName(engine::Random& random);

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

  // Rooms: state
  // This client created the current room.
  bool roomOwner = false;
  // Set by the waiting screen's match-found sequence, cleared when a wait is cancelled.
  bool imReady = false;
  // The built-in avatar pictures, by "AvatarIndex".
  std::vector<match::Picture> avatarSprites;
  account::FacebookFriendsMenu* facebookFriendsMenu = nullptr;

  // Rooms: matchmaking
  // Joins a random room of the chosen mode, type and fee, or creates one.
  void JoinRoomAndStartGame();
  // Waits (0.05 s steps) for the lobby, then asks for a random room matching `expected`.
  engine::Task TryToJoinRandomRoom(services::Properties expected);
  // Waits (0.05 s steps) for the lobby, then creates a room named by the service.
  engine::Task TryToCreateGameAfterFailedToJoinRandom(services::RoomOptions options);
  // Creates a private room under a fresh eight-digit code; a refusal draws a new code.
  void CreatePrivateRoom();
  // Mode name + type name + decimal fee: "ClassicTwoPlayer500".
  std::string matchKey() const;
  void DisconnecteFromPhoton();

  // Rooms: opponents' seats
  // The lowest free slot of GameManager.opponentsIDs; 0 when all are taken.
  int GetFirstFreeSlot() const;
  // Fills slot `index` from an opponent's user data and shows it on the waiting screen.
  void getOpponentData(const services::UserData& data, int index, bool fbAvatar, int avatarIndex,
                       const std::string& id);
  // Downloads an opponent's social picture into slot `index` (http/https, capped, timed), then
  // shows the slot; a failed download leaves the slot without a picture.
  engine::Task loadImageOpponent(std::string url, int index, std::string id);

  // Bots and the game start
  // (Re)starts the 5 s bot timer: master client of a random room only.
  void WaitForNewPlayer();
  void StartGameWithBots();
  // Closes the room and adds bots (after 3 s on the master, at once elsewhere).
  void LoadBots();
  void AddBots();
  // Fills slot i with a bot after i + [0, 0.9] seconds.
  engine::Task AddBot(int i);
  // A bot's picture, drawn uniformly from the built-in ones but the last and
  // the one the local player wears; empty when none is left.
  static match::Picture botAvatar(const std::vector<match::Picture>& avatars, const match::Picture& players,
                                  engine::Random& random);
  // Closes the room and loads the match 3 s later.
  void StartGame();
  void startGameScene();
  // Loads "GameScene" once per stay in the menu.
  void LoadGameScene();
  void OnEvent(std::uint8_t code, const services::EventContent& content, int senderId);

  // Room-service reports
  void onCreatedRoom() override;
  void onCreateRoomFailed(const services::ServiceError& error) override;
  void onJoinedRoom() override;
  void onJoinRandomFailed(const services::ServiceError& error) override;
  void onJoinRoomFailed(const services::ServiceError& error) override;
  void onLeftRoom() override;
  void onPlayerEntered(const services::PlayerInfo& player) override;
  void onPlayerLeft(const services::PlayerInfo& player) override;
  void onMasterClientSwitched(const services::PlayerInfo& newMaster) override;
  void onRoomPropertiesChanged(const services::Properties& changed) override;
  void onEvent(std::uint8_t code, const services::EventContent& content, int senderActor) override;

  // Friends and leaderboards (play_fab_manager_friends.cpp)
  // Loads the friend list into the friends window and registers the friends with the chat service.
  void GetPlayfabFriends();
  // Loads the own rank and the top ranks into the leaderboard window.
  void GetLeaderboards();
  // Writes the player's coins into the coins statistic.
  void UpdatePlayerLeaderboard();
  // Invites a friend to the private room this player waits in; `message` is fee ";" room code.
  void challengeFriend(const std::string& id, const std::string& message);

  // Chat (play_fab_manager_chat.cpp)
  // The chat side: connection, retries, statuses, invitations; made at the first connection.
  std::shared_ptr<chat::ChatConnection> chatConnection;
  // The chat connection went to another device of this account and stopped.
  bool chatSignedInElsewhere = false;
  // Asks the backend for a new token, then connects the chat service again.
  void renewChatToken();
  // The chat connection, made with its hooks on first use.
  chat::ChatConnection& startChatConnection(services::ChatService& chat);

 private:
  // The signed-in player's data record, which the match record holds for every scene.
  static account::MyPlayerData& myData();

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

  // Rooms helpers (play_fab_manager_rooms.cpp, _seats.cpp, _start.cpp)
  // Start-up of the room side: background timeout, built-in avatars, friends menu.
  void startRoomSide();
  services::RoomService* rooms() const;
  ControlAvatars* waitingScreen() const;
  void createRandomRoom();
  void closeRoom();
  void raise(std::uint8_t code);
  void requestOpponentData(int slot, const std::string& id);
  void fillSlotFromUserData(const services::UserData& data, int slot, const std::string& id);
  void showJoinedSlot(int slot, const std::string& id);
};

}  // namespace lobby

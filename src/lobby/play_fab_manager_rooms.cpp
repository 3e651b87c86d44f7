// PlayFabManager, room side: settings at start, the lobby flags, random
// matchmaking, private rooms and the reactions to what happens in a room.
#include <chrono>
#include <ctime>

#include "account/static_game_variables_controller.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "lobby/control_avatars.h"
#include "lobby/play_fab_manager.h"
#include "lobby/random_game.h"
#include "lobby/room_values.h"
#include "match/game_manager.h"
#include "services/service_hub.h"

namespace lobby {
namespace {

using config::StaticStrings;

// Brings players together in rooms and keeps GameManager in step with what the room service
// reports. Random matchmaking searches for a room with the same match key and creates one when the
// search fails; a private room gets a random digit code as its name. Both random steps wait in a
// coroutine until isInMaster and isInLobby are set. After that the listener methods carry on: they
// seat opponents, close a full room and react when players leave. onLeftRoom clears the room state
// before another room is entered.
constexpr double kLobbyPollSeconds = 0.05;
constexpr int kPrivateCodeDigits = 8;
// Fixed for private rooms, whereas random rooms take their size from requiredPlayers.
constexpr int kPrivateRoomSeats = 4;

std::string localDateTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  // The formatted time takes 19 characters and a terminator, so it fits.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

services::RoomService* PlayFabManager::rooms() const { return services::ServiceHub::of(device()).rooms; }

// Null when no waiting screen is registered, so callers test the result before use.
ControlAvatars* PlayFabManager::waitingScreen() const {
  return device().singleton<match::GameManager>().controlAvatars;
}

// ---- start-up

void PlayFabManager::startRoomSide() {
  auto& gm = device().singleton<match::GameManager>();
  if (services::RoomService* service = rooms()) {
    service->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong, {}, {});
  }
  facebookFriendsMenu = gm.facebookFriendsMenu;
  engine::GameObject* container = device().find(account::StaticGameVariablesController::kObjectName);
  auto* variables = container != nullptr ? container->getComponent<account::StaticGameVariablesController>() : nullptr;
  // Without the container or its component, the avatars of a newly constructed controller serve as
  // the list. The seats code checks an opponent's avatar index against the size of this list.
  avatarSprites = variables != nullptr ? variables->avatars : account::StaticGameVariablesController().avatars;
}

// ---- connection

void PlayFabManager::DisconnecteFromPhoton() {
  if (services::RoomService* service = rooms()) service->disconnect();
}

// ---- random matchmaking

std::string PlayFabManager::matchKey() const {
  // Joining and creating both build the key here, so players meet only when mode, type and payout
  // all agree. A change in the format keeps apart devices that build it differently.
  const auto& gm = device().singleton<match::GameManager>();
  return std::string(match::toString(gm.mode)) + std::string(match::toString(gm.type)) +
         std::to_string(gm.payoutCoins);
}

void PlayFabManager::JoinRoomAndStartGame() {
  startCoroutine(TryToJoinRandomRoom({{"m", matchKey()}}));
}

// The awaitables are named: GCC 12 destroys temporaries of a co_await expression twice.
engine::Task PlayFabManager::TryToJoinRandomRoom(services::Properties expected) {
  // Both flags are needed, and onLeftLobby clears both, so a request made between lobbies waits
  // here instead of being sent too early.
  auto inLobby = engine::waitUntil([this] { return isInLobby && isInMaster; }, kLobbyPollSeconds);
  co_await inLobby;
  rooms()->joinRandomRoom(expected, 0, {}, {});
}

engine::Task PlayFabManager::TryToCreateGameAfterFailedToJoinRandom(services::RoomOptions options) {
  auto inLobby = engine::waitUntil([this] { return isInLobby && isInMaster; }, kLobbyPollSeconds);
  co_await inLobby;
  rooms()->createRoom("", options, {}, {});
}

// The reason is not looked at: any failed search leads to a room of the player's own.
void PlayFabManager::onJoinRandomFailed(const services::ServiceError&) { createRandomRoom(); }

void PlayFabManager::createRandomRoom() {
  const auto& gm = device().singleton<match::GameManager>();
  services::RoomOptions options;
  options.lobbyProps = {"m", "v"};
  // "m" has to equal the value that TryToJoinRandomRoom filters by, or nobody finds the room. "bt"
  // and "fp" are read back in onJoinedRoom, which gives the players in the room the same bot moves
  // and first player.
  options.props = {{"m", matchKey()},
                   {"bt", generateBotMoves()},
                   {"fp", std::int64_t{device().random().range(0, gm.requiredPlayers - 1)}}};
  options.maxPlayers = gm.requiredPlayers;
  device().log().info("Create Room: " + matchKey());
  startCoroutine(TryToCreateGameAfterFailedToJoinRandom(std::move(options)));
}

// ---- private rooms

void PlayFabManager::CreatePrivateRoom() {
  auto& gm = device().singleton<match::GameManager>();
  gm.JoinedByID = false;
  std::string code;
  // Built digit by digit as text, so leading zeros survive: 0, 4, 7 and so on give a code starting
  // "047", still eight characters long.
  for (int i = 0; i < kPrivateCodeDigits; ++i) code += static_cast<char>('0' + device().random().range(0, 9));
  services::RoomOptions options;
  options.maxPlayers = kPrivateRoomSeats;
  options.lobbyProps = {"pc", "rt"};
  options.props = {{"pc", std::int64_t{gm.payoutCoins}}, {"rt", std::int64_t{static_cast<int>(gm.mode)}}};
  device().log().info("Private room name: " + code);
  rooms()->createRoom(code, options, {}, {});
}

// A taken code is tried again with a new one. A refused random room goes back
// to random matchmaking instead of turning into a private room nobody can
// find, and nothing is retried without a connection, where every try would
// fail at once.
void PlayFabManager::onCreateRoomFailed(const services::ServiceError& error) {
  device().log().info("Failed to create room");
  if (!rooms()->isConnected()) {
    device().log().error("Room not created: " + error.message);
    return;
  }
  if (device().singleton<match::GameManager>().type == match::MyGameType::Private) {
    CreatePrivateRoom();
  } else {
    JoinRoomAndStartGame();
  }
}

void PlayFabManager::onCreatedRoom() {
  auto& gm = device().singleton<match::GameManager>();
  // onJoinedRoom tests this member to skip seating, so it has to be set before that method runs
  // for the creator.
  roomOwner = true;
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  if (ControlAvatars* screen = waitingScreen()) screen->updateRoomID(rooms()->currentRoom()->name);
}

// ---- in a room

void PlayFabManager::onJoinedRoom() {
  auto& gm = device().singleton<match::GameManager>();
  const services::RoomInfo& room = *rooms()->currentRoom();
  // A room without a mode property leaves the locally chosen mode in place.
  if (auto mode = roomMode(room.props)) gm.mode = *mode;
  if (auto script = roomText(room.props, "bt")) extractBotMoves(*script);
  // The first player indexes the seats; a value outside them counts as none.
  const auto first = roomInt(room.props, "fp").value_or(0);
  // With four required players an "fp" of 2 is kept; with two required players the same value
  // becomes 0.
  gm.firstPlayerInGame = first >= 0 && first < gm.requiredPlayers ? static_cast<int>(first) : 0;
  gm.avatarOpponent.clear();
  device().log().info("Players in room " + std::to_string(room.playerCount()));
  gm.currentPlayersCount = 1;
  if (ControlAvatars* screen = waitingScreen()) screen->setCancelButton();
  // The count includes the local player, so 1 means nobody else is here yet.
  if (room.playerCount() == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (room.playerCount() >= gm.requiredPlayers) {
    // Whoever takes the last seat closes the room, here on his own device and in onPlayerEntered
    // on the others.
    closeRoom();
  }
  if (roomOwner) return;
  if (gm.backButtonMatchPlayers != nullptr) gm.backButtonMatchPlayers->setActive(false);
  for (const services::PlayerInfo& player : rooms()->otherPlayers()) {
    const int slot = GetFirstFreeSlot();
    // The nickname doubles as the account id for the user-data request. It must be stored before
    // the next pass, because GetFirstFreeSlot recognises a taken slot by its id, and the reply is
    // checked against it too.
    gm.opponentsIDs[static_cast<std::size_t>(slot)] = player.nickname;
    requestOpponentData(slot, player.nickname);
  }
}

void PlayFabManager::onPlayerEntered(const services::PlayerInfo& player) {
  auto& gm = device().singleton<match::GameManager>();
  // A real opponent has arrived, so the pending start with bots must not fire.
  cancelInvoke("StartGameWithBots");
  device().log().info("New player joined " + player.nickname);
  device().log().info("Players Count: " + std::to_string(gm.currentPlayersCount));
  if (rooms()->currentRoom()->playerCount() >= gm.requiredPlayers) closeRoom();
  if (ControlAvatars* screen = waitingScreen()) screen->setStartButtonUsable(true);
  const int slot = GetFirstFreeSlot();
  gm.opponentsIDs[static_cast<std::size_t>(slot)] = player.nickname;
  requestOpponentData(slot, player.nickname);
}

void PlayFabManager::onPlayerLeft(const services::PlayerInfo& player) {
  auto& gm = device().singleton<match::GameManager>();
  // Set before the screen check, so that a departure is also recorded when no waiting screen
  // exists.
  gm.opponentDisconnected = true;
  ControlAvatars* screen = waitingScreen();
  if (screen == nullptr) return;
  device().log().info("PLAYER DISCONNECTED " + player.nickname);
  // Alone in the room, the remaining player cannot start.
  screen->setStartButtonUsable(rooms()->currentRoom()->playerCount() > 1);
  for (std::size_t i = 0; i < gm.opponentsIDs.size(); ++i) {
    // Passes on the slot number, not the name, and stops at the first match; a player who was
    // never seated changes nothing here.
    if (gm.opponentsIDs[i] == player.nickname) return screen->PlayerDisconnected(static_cast<int>(i));
  }
}

// A private room ends for everybody still waiting when its master leaves.
void PlayFabManager::onMasterClientSwitched(const services::PlayerInfo& newMaster) {
  const auto& gm = device().singleton<match::GameManager>();
  ControlAvatars* screen = waitingScreen();
  if (screen != nullptr && gm.type == match::MyGameType::Private) {
    rooms()->leaveRoom(true, {}, {});
    screen->ShowJoinFailed("Room closed");
  } else if (newMaster.nickname == rooms()->nickname()) {
    WaitForNewPlayer();
  }
}

void PlayFabManager::onJoinRoomFailed(const services::ServiceError& error) {
  device().log().info("Failed to join room");
  // A failed random join can simply start over, but a private code names one particular room, so
  // there the player is shown the error.
  if (device().singleton<match::GameManager>().type != match::MyGameType::Private) {
    startRandomGame(device());
  } else if (ControlAvatars* screen = waitingScreen()) {
    screen->ShowJoinFailed(error.message);
  }
}

// A start still pending belongs to the room that was left.
void PlayFabManager::onLeftRoom() {
  auto& gm = device().singleton<match::GameManager>();
  cancelInvoke("StartGameWithBots");
  cancelInvoke("AddBots");
  cancelInvoke("startGameScene");
  // Left set, it would make onJoinedRoom return early in the next room and seat no opponents.
  roomOwner = false;
  gm.roomOwner = false;
  gm.resetAllData();
}

void PlayFabManager::onRoomPropertiesChanged(const services::Properties&) {
  device().log().info("Custom properties changed: " + localDateTime());
}

void PlayFabManager::closeRoom() {
  // A failure is only logged, and the callers carry on without waiting for the answer.
  rooms()->setRoomFlags(false, false, {}, [this](const services::ServiceError& e) {
    device().log().error("Room not closed: " + e.message);
  });
}

}  // namespace lobby

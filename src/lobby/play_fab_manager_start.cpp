// PlayFabManager, bots and the game start: the bot timer of the master
// client, closing the room, bot seats, the start countdown and the start
// events.
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "lobby/control_avatars.h"
#include "lobby/play_fab_manager.h"
#include "match/event_code_lines.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/log_line.h"

namespace lobby {
namespace {

// OnEvent indexes this by event code to get the start of its log line, then appends the sender id.
const match::EventCodeLines kReceivedLines("Received event: ", " Sender ID: ");

constexpr double kAddBotsDelay = 3.0;
constexpr double kStartDelay = 3.0;
// Kept below one second so that the arrival windows of neighbouring bots do not overlap: bot 0
// arrives after 0 to 0.9 s, bot 1 after 1 to 1.9 s.
constexpr double kBotArrivalSpread = 0.9;

constexpr std::uint8_t code(match::EnumPhoton e) { return static_cast<std::uint8_t>(e); }

}  // namespace

// Starts the wait after which bots fill the table. Only the master client runs this timer, and a
// private table never gets one.
void PlayFabManager::WaitForNewPlayer() {
  if (!rooms()->isMasterClient()) return;
  if (device().singleton<match::GameManager>().type == match::MyGameType::Private) return;
  // Cancelling first makes a repeated call restart the wait instead of leaving two timers pending.
  cancelInvoke("StartGameWithBots");
  invoke("StartGameWithBots", config::StaticStrings::WaitTimeUntilStartWithBots, [this] { StartGameWithBots(); });
}

void PlayFabManager::StartGameWithBots() {
  // Checked again because the master role may have moved to another client during the wait.
  if (!rooms()->isMasterClient()) {
    device().log().info("Not Master client");
    return;
  }
  const services::RoomInfo* room = rooms()->currentRoom();
  if (room->playerCount() < device().singleton<match::GameManager>().requiredPlayers) LoadBots();
}

// Reached in two ways: on the master client when its timer runs out, and on the others when
// StartWithBots arrives. The master waits another three seconds before adding bots; the others add
// theirs at once, since the event is raised only after that delay.
void PlayFabManager::LoadBots() {
  device().log().info("Close room - add bots");
  closeRoom();
  if (rooms()->isMasterClient()) {
    invoke("AddBots", kAddBotsDelay, [this] { AddBots(); });
  } else {
    AddBots();
  }
}

void PlayFabManager::AddBots() {
  device().log().info("Add Bots with delay");
  const auto& gm = device().singleton<match::GameManager>();
  const services::RoomInfo* room = rooms()->currentRoom();
  // The room may have been left or filled during the delay, and in both cases no bots are needed.
  if (room == nullptr || room->playerCount() >= gm.requiredPlayers) return;
  if (rooms()->isMasterClient()) raise(code(match::EnumPhoton::StartWithBots));
  // The local player has no entry in opponentsIDs, so there are requiredPlayers - 1 seats to go
  // through: index 0 for two players, indices 0 to 2 for four. Seats that already have an id are
  // skipped, which keeps real opponents in place.
  for (int i = 0; i <= gm.requiredPlayers - 2; ++i) {
    if (!gm.opponentsIDs[static_cast<std::size_t>(i)]) startCoroutine(AddBot(i));
  }
}

// The player would otherwise meet a bot wearing its own face. One draw
// either way, so the device's random sequence stays as it was.
match::Picture PlayFabManager::botAvatar(const std::vector<match::Picture>& avatars, const match::Picture& players,
                                         engine::Random& random) {
  // The last avatar is never offered, so a list of one leaves nothing to choose from. With avatars
  // A, B, C and a player wearing A, only B remains; with just A and B, nothing remains and the
  // result is empty.
  if (avatars.size() < 2) return {};
  std::vector<match::Picture> offered(avatars.begin(), avatars.end() - 1);
  std::erase(offered, players);
  if (offered.empty()) return {};
  return offered[static_cast<std::size_t>(random.range(0, static_cast<int>(offered.size()) - 1))];
}

// Bot i arrives within [i, i + 0.9] s; it never gets the last built-in avatar.
engine::Task PlayFabManager::AddBot(int i) {
  co_await engine::waitSeconds(i + device().random().range(0.0, kBotArrivalSpread));
  // A room left meanwhile took its seats with it; the next search starts empty.
  if (rooms()->currentRoom() == nullptr) co_return;
  auto& gm = device().singleton<match::GameManager>();
  const auto slot = static_cast<std::size_t>(i);
  if (avatarSprites.size() > 1) gm.opponentsAvatars[slot] = botAvatar(avatarSprites, gm.avatarMy, device().random());
  const std::string id = "_BOT" + std::to_string(i);
  gm.opponentsIDs[slot] = id;
  gm.opponentsNames[slot] = "Guest" + std::to_string(device().random().range(100000, 999998));
  device().log().info("Name: " + gm.opponentsNames[slot]);
  showJoinedSlot(i, id);
}

// Closes the room and stops the bot timer before the countdown, so that the timer cannot bring in
// bots while the start is pending.
void PlayFabManager::StartGame() {
  closeRoom();
  cancelInvoke("StartGameWithBots");
  invoke("startGameScene", kStartDelay, [this] { startGameScene(); });
}

// The local load is asked for before the others are told.
void PlayFabManager::startGameScene() {
  const auto& gm = device().singleton<match::GameManager>();
  const bool isPrivate = gm.type == match::MyGameType::Private;
  // The count is tested after the countdown because a player may have left meanwhile. A private
  // game starts with whoever is there; a public one that is short of players goes back to waiting,
  // on the master client only.
  if (gm.currentPlayersCount >= gm.requiredPlayers || isPrivate) {
    LoadGameScene();
    raise(code(isPrivate ? match::EnumPhoton::BeginPrivateGame : match::EnumPhoton::StartGame));
  } else if (rooms()->isMasterClient()) {
    WaitForNewPlayer();
  }
}

void PlayFabManager::LoadGameScene() {
  auto& gm = device().singleton<match::GameManager>();
  gm.GameScene = "GameScene";
  // The scene can be requested both by the local countdown and by a start event from another
  // client; this flag lets only the first request load it.
  if (gm.gameSceneStarted) return;
  device().scenes().loadScene(gm.GameScene);
  gm.gameSceneStarted = true;
}

void PlayFabManager::onEvent(std::uint8_t eventCode, const services::EventContent& content, int senderActor) {
  OnEvent(eventCode, content, senderActor);
}

void PlayFabManager::OnEvent(std::uint8_t eventCode, const services::EventContent&, int senderId) {
  device().log().info((match::LogLine(kReceivedLines[eventCode]) << senderId).view());
  switch (static_cast<match::EnumPhoton>(eventCode)) {
    case match::EnumPhoton::BeginPrivateGame:
    case match::EnumPhoton::StartGame:
      LoadGameScene();
      break;
    case match::EnumPhoton::StartWithBots: {
      const auto me = rooms()->localPlayer();
      // The client that raised the event is already adding its bots and must not start again. If
      // the local player is unknown, the event is treated as someone else's.
      if (!me || me->actor != senderId) LoadBots();
      break;
    }
    case match::EnumPhoton::ReadyToPlay:
      device().singleton<match::GameManager>().readyPlayersCount += 1;
      break;
    default:
      break;
  }
}

// Sends a bare event code without content. A failure is only logged: nothing is retried and the
// caller is not told.
void PlayFabManager::raise(std::uint8_t eventCode) {
  rooms()->raiseEvent(eventCode, std::monostate{}, {}, [this, eventCode](const services::ServiceError& e) {
    device().log().error("Event " + std::to_string(eventCode) + " not sent: " + e.message);
  });
}

}  // namespace lobby

// Set-up of the match scene and the start gate.
#include <algorithm>
#include <string>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/random.h"
#include "engine/text.h"
#include "game/game_finish_window_controller.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "lobby/play_fab_manager.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "game/update_player_timer.h"
#include "rules/board_layout.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "services/backend_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace game {
namespace {

constexpr int kPawns = 4;
constexpr double kStartGatePoll = 0.1;
// Emoji pictures by asset name: packs of twelve, six packs.
constexpr int kEmojiPictures = 72;

using match::isBotId;

}  // namespace

// The device's match record outlives every scene object, so it is looked up once.
match::GameManager& GameGUIController::gameManager() const {
  if (!gameManager_) gameManager_ = &device().singleton<match::GameManager>();
  return *gameManager_;
}

// Like the match record, the device's service hub is looked up once; the
// services are read from it each time.
services::ServiceHub& GameGUIController::hub() const {
  if (!hub_) hub_ = &services::ServiceHub::of(device());
  return *hub_;
}

services::RoomService* GameGUIController::rooms() const { return hub().rooms; }

void GameGUIController::Awake() {
  listeningTo_ = rooms();
  if (listeningTo_) listeningTo_->addListener(*this);
}

void GameGUIController::OnDestroy() {
  if (listeningTo_) listeningTo_->removeListener(*this);
  listeningTo_ = nullptr;
}

// The scene shown without a match (no opponent seat was ever filled, as
// when a tool opens it on its own) keeps the board as built: there is
// nobody to play against and nothing to pay.
void GameGUIController::Start() {
  const auto& opponents = gameManager().opponentsIDs;
  if (std::none_of(opponents.begin(), opponents.end(), [](const auto& id) { return id && !id->empty(); })) {
    device().log().info("GameScene without a match");
    return;
  }
  setUpMatch();
  startCoroutine(waitForPlayersToStart());
}

void GameGUIController::setUpMatch() {
  match::GameManager& gm = gameManager();
  requiredToStart = gm.type == match::MyGameType::Private ? 2 : gm.requiredPlayers;
  raise(static_cast<std::uint8_t>(match::EnumPhoton::ReadyToPlay), std::int32_t{0});
  colourAndTurnBoard();
  chargeEntryFee();
  currentPlayerIndex = 0;
  emojiSprites.clear();
  for (int g = 0; g < kEmojiPictures; ++g) emojiSprites.push_back("emoji_" + std::to_string(g));
  myId = gm.playfabManager ? gm.playfabManager->PlayFabId : std::string();
  if (myId.empty()) {
    // Before PlayFabManager has signed in (a match set up by hand), the
    // backend's session names the player.
    services::BackendService* backend = hub().backend;
    myId = backend ? backend->playerId() : std::string();
  }
  makeSeats();
  const auto mine = std::find_if(playerObjects.begin(), playerObjects.end(),
                                 [this](const auto& seat) { return seat->id == myId; });
  myIndex = mine == playerObjects.end() ? 0 : static_cast<int>(mine - playerObjects.begin());
  gm.myPlayerIndex = myIndex;
  if (auto* window = GameFinishWindow ? GameFinishWindow->getComponent<GameFinishWindowController>() : nullptr)
    window->localId = myId;
  layOutFrames();
  placeSeats();
  const int first = gm.firstPlayerInGame;
  currentPlayerIndex = first >= 0 && first < static_cast<int>(playerObjects.size()) ? first : 0;
  gm.currentPlayer = playerObjects.empty() ? nullptr : playerObjects[currentPlayerIndex];
  gm.playerObjects = playerObjects;
  fixPrizes();
  showHomeLocks();
  countBotsAndAbsentees();
  CheckPlayersIfShouldFinishGame();
}

// The draw is this device's own: the same seat may have another colour and
// the board another turn on the next device.
void GameGUIController::colourAndTurnBoard() {
  const int r = device().random().range(0, 3);
  const std::array<engine::Color, rules::BoardLayout::kPositions> cycle = {colorYellow, colorGreen, colorRed, colorBlue};
  if (r != 0 && ludoBoard) ludoBoard->rect().rotation = -90.0 * r;
  for (int p = 0; p < rules::BoardLayout::kPositions; ++p) {
    const engine::Color colour = cycle[((p - r) % rules::BoardLayout::kPositions + rules::BoardLayout::kPositions) % rules::BoardLayout::kPositions];
    if (diceBackgrounds[p]) diceBackgrounds[p]->tint = colour;
    for (std::size_t j = 0; j < playersPawnsColors[p].objectsArray.size(); ++j) {
      for (auto* group : {&playersPawnsColors[p], &playersPawnsMultiple[p]}) {
        engine::GameObject* object = j < group->objectsArray.size() ? group->objectsArray[j] : nullptr;
        if (auto* image = object ? object->getComponent<engine::Image>() : nullptr) image->tint = colour;
      }
    }
  }
}

void GameGUIController::chargeEntryFee() {
  match::GameManager& gm = gameManager();
  gm.myPlayerData.UpdateUserData({{"coinsLeaderboard", std::to_string(gm.myPlayerData.GetCoins() - gm.payoutCoins)},
                                  {"GamesPlayed", std::to_string(gm.myPlayerData.GetPlayedGamesCount() + 1)}});
}

// The local player first, then every filled opponent slot in slot order; a
// free slot between two filled ones shifts nothing. Seats are then ordered by
// id, byte by byte, which every device does alike.
void GameGUIController::makeSeats() {
  const match::GameManager& gm = gameManager();
  PlayersIDs = {myId};
  names = {gm.nameMy};
  avatars = {gm.avatarMy};
  for (std::size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot) {
    if (!gm.opponentsIDs[slot] || gm.opponentsIDs[slot]->empty()) continue;
    PlayersIDs.push_back(*gm.opponentsIDs[slot]);
    names.push_back(gm.opponentsNames[slot]);
    avatars.push_back(gm.opponentsAvatars[slot]);
  }
  playerObjects.clear();
  for (std::size_t i = 0; i < PlayersIDs.size(); ++i)
    playerObjects.push_back(std::make_shared<match::PlayerObject>(names[i], PlayersIDs[i], avatars[i]));
  std::stable_sort(playerObjects.begin(), playerObjects.end(),
                   [](const auto& a, const auto& b) { return a->id < b->id; });
  for (const auto& seat : playerObjects) device().log().info("Player id: " + seat->id);
  ActivePlayersInRoom = static_cast<int>(playerObjects.size());
}

// Screen positions keep the seats' order around the board the same on
// every phone: seat s sits (s - myIndex) positions clockwise from the local
// player (two seats on the diagonal: twice that). The routes, and with them
// every capture and joint, depend on where the seats sit relative to each
// other, so a layout that packed three seats into positions 0..2, or put a
// side opponent at position 1 on both phones, would let two phones see
// different captures. Positions without a seat show nothing.
void GameGUIController::layOutFrames() {
  const int n = static_cast<int>(playerObjects.size());
  const bool diagonal = n == 2 && SecondPlayerOnDiagonal;
  screenPositions_.assign(n, 0);
  std::array<bool, rules::BoardLayout::kPositions> used{};
  ActivePlayers.clear();
  for (int k = 0; k < n && k < rules::BoardLayout::kPositions; ++k) {
    const int s = (myIndex + k) % n;
    const int offset = ((s - myIndex) % rules::BoardLayout::kPositions + rules::BoardLayout::kPositions) % rules::BoardLayout::kPositions;
    const int position = diagonal && offset != 0 ? 2 : offset;
    screenPositions_[s] = position;
    used[position] = true;
    ActivePlayers.push_back(Players[position]);
  }
  for (int p = 0; p < rules::BoardLayout::kPositions; ++p) {
    if (used[p]) continue;
    if (Players[p]) Players[p]->setActive(false);
    for (engine::GameObject* pawn : PlayersPawns[p].objectsArray)
      if (pawn) pawn->setActive(false);
    if (PlayersDices[p]) PlayersDices[p]->setActive(false);
    if (PlayersTimers[p]) PlayersTimers[p]->setActive(false);
  }
}

void GameGUIController::placeSeats() {
  const int n = static_cast<int>(playerObjects.size());
  seatParts_.assign(playerObjects.size(), {});
  for (int k = 0; k < n && k < rules::BoardLayout::kPositions; ++k) {
    const int s = (myIndex + k) % n;
    placeSeat(*playerObjects[s], s, screenPositions_[s], k);
  }
}

void GameGUIController::placeSeat(match::PlayerObject& seat, int s, int position, int k) {
  seat.timer = PlayersTimers[position];
  seat.ChatBubble = PlayersChatBubbles[position];
  seat.ChatBubbleText = PlayersChatBubblesText[position];
  seat.ChatbubbleImage = PlayersChatBubblesImage[position];
  seat.dice = PlayersDices[position];
  seat.homeLockObjects = HomeLockObjects[position];
  seatParts_[s] = {seat.dice ? seat.dice->getComponent<rules::GameDiceController>() : nullptr,
                   seat.timer ? seat.timer->getComponent<UpdatePlayerTimer>() : nullptr};
  for (int i = 0; i < kPawns; ++i) {
    const auto& pawns = PlayersPawns[position].objectsArray;
    seat.pawns[i] = i < static_cast<int>(pawns.size()) ? pawns[i] : nullptr;
    if (auto* pawn = seat.pawns[i] ? seat.pawns[i]->getComponent<rules::LudoPawnController>() : nullptr)
      pawn->setPlayerIndex(s);
  }
  if (s != myIndex) {
    if (auto* button = PlayersAvatarsButton[position] ? PlayersAvatarsButton[position]->getComponent<engine::Button>()
                                                      : nullptr) {
      button->removeAllListeners();
      button->addListener([this, id = seat.id] { ButtonClick(id); });
    }
  }
  seat.AvatarObject = k < static_cast<int>(ActivePlayers.size()) ? ActivePlayers[k] : nullptr;
  if (auto* frame = seat.AvatarObject ? seat.AvatarObject->getComponent<PlayerAvatarController>() : nullptr) {
    frame->setName(seat.name);
    if (!seat.avatar.empty()) frame->setAvatar(seat.avatar);
  }
}

// The prizes follow the number of seats at the start; a match without a
// second prize shows only the first badge, in the second badge's place.
void GameGUIController::fixPrizes() {
  const int f = gameManager().payoutCoins;
  switch (ActivePlayersInRoom) {
    case 2: firstPlacePrize = 2 * f; secondPlacePrize = 0; break;
    case 3: firstPlacePrize = 2 * f; secondPlacePrize = f; break;
    case 4: firstPlacePrize = 3 * f; secondPlacePrize = f; break;
    default: firstPlacePrize = f; secondPlacePrize = 0; break;
  }
  setText(firstPrizeText, std::to_string(firstPlacePrize));
  setText(secondPrizeText, std::to_string(secondPlacePrize));
  if (secondPlacePrize == 0 && SecondPrizeObject) {
    SecondPrizeObject->setActive(false);
    if (firstPrizeObject) firstPrizeObject->rect().anchoredPosition = SecondPrizeObject->rect().anchoredPosition;
  }
}

void GameGUIController::showHomeLocks() {
  match::GameManager& gm = gameManager();
  gm.needToKillOpponentToEnterHome = gm.mode == match::MyGameMode::Master || gm.mode == match::MyGameMode::Quick;
  if (!gm.needToKillOpponentToEnterHome) return;
  for (const auto& seat : playerObjects)
    if (seat->homeLockObjects) seat->homeLockObjects->setActive(true);
}

// Bots are ready at once; a human announced by matchmaking who is not in the
// room counts as ready and as gone, so nobody waits for it. The local
// player is in the match by definition.
void GameGUIController::countBotsAndAbsentees() {
  match::GameManager& gm = gameManager();
  for (const auto& seat : playerObjects)
    if (isBotId(seat->id)) ++gm.readyPlayersCount;
  const services::RoomInfo* room = currentRoom();
  for (int s = 0; s < static_cast<int>(playerObjects.size()); ++s) {
    const match::PlayerObject& seat = *playerObjects[s];
    if (isBotId(seat.id) || s == myIndex) continue;
    const bool present = room && std::any_of(room->players.begin(), room->players.end(),
                                             [&](const services::PlayerInfo& p) { return p.nickname == seat.id; });
    if (present) continue;
    ++gm.readyPlayersCount;
    device().log().info("Ready players: " + std::to_string(gm.readyPlayersCount));
    setPlayerDisconnected(s);
  }
}

engine::Task GameGUIController::waitForPlayersToStart() {
  while (true) {
    device().log().info("Waiting for players " + std::to_string(gameManager().readyPlayersCount) + " - " +
                        std::to_string(requiredToStart));
    co_await engine::waitSeconds(kStartGatePoll);
    if (gameManager().readyPlayersCount >= requiredToStart) break;
  }
  AllPlayersReady = true;
  // A match that ended before its gate opened (nobody left to play) has no first turn.
  if (!FinishWindowActive) SetTurn();
}

void GameGUIController::raise(std::uint8_t code, const services::EventContent& content) {
  if (services::RoomService* service = rooms()) service->raiseEvent(code, content, {}, {});
}

}  // namespace game

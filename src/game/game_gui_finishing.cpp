// Finishers, leavers, the end of the match on this device, and leaving it.
#include <string>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "config/static_strings.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "services/room_service.h"

namespace game {
namespace {

using match::isBotId;

}  // namespace

// A seat without a frame counts as still playing, and isFinished reports it as not finished. Where
// a frame exists the two flags tell three cases apart: Active means playing, finished without
// Active means placed by SetFinishGame, and neither means the seat has left.
bool GameGUIController::isActive(const match::PlayerObject& seat) const {
  const PlayerAvatarController* frame = avatarOf(seat);
  return !frame || frame->Active;
}

bool GameGUIController::isFinished(const match::PlayerObject& seat) const {
  const PlayerAvatarController* frame = avatarOf(seat);
  return frame && frame->finished;
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (int s = 0; s < static_cast<int>(playerObjects.size()); ++s)
    if (playerObjects[s]->id == id) return s;
  return -1;
}

// Goes by the game manager's current player, not by currentPlayerIndex. Whether that id is the
// local one decides if SetFinishGame also announces the finish and pays out.
void GameGUIController::FinishedGame() {
  const auto& current = gameManager().currentPlayer;
  if (!current) return;
  SetFinishGame(current->id, current->id == myId);
}

// A seat is placed once: a seat that already finished or left, or any finish
// after the results were shown, changes nothing, so a repeated notice can
// neither place a seat twice nor count it out twice.
void GameGUIController::SetFinishGame(const std::string& id, bool me) {
  if (me && iFinished) return;
  const int s = GetPlayerPosition(id);
  if (s < 0 || FinishWindowActive) return;
  const std::shared_ptr<match::PlayerObject> seat = playerObjects[s];
  if (!isActive(*seat)) return;
  device().log().info("SET FINISH");
  // The count drops here and the seat joins the finishers, so the place is the list's new length:
  // with one seat already in it, this one is placed 2. Leavers are never added and so take up no
  // place.
  --ActivePlayersInRoom;
  playersFinished.push_back(seat);
  const int place = static_cast<int>(playersFinished.size());
  PlayerAvatarController* frame = avatarOf(*seat);
  if (frame) {
    frame->setName("");
    frame->finished = true;
    // Must be cleared before SendFinishTurn below, because the turn advances to the next seat
    // whose frame is active and would otherwise be able to come back to this one.
    frame->Active = false;
    if (place == 1 && frame->Crown) frame->Crown->setActive(true);
  }
  if (seat->dice) seat->dice->setActive(false);
  if (me) {
    if (services::RoomService* service = rooms())
      service->setBackgroundTimeout(config::StaticStrings::photonDisconnectTimeoutLong, {}, {});
    // Set before the calls below, which can lead back here through StopAndFinishGame; the first
    // check then stops a second placing and payout.
    iFinished = true;
    // Goes out before the turn is handed on. The receivers look the id up in onFinishedGame, and
    // receiveHandOver still accepts a hand-over from a seat already marked finished.
    raise(static_cast<std::uint8_t>(match::EnumPhoton::FinishedGame), myId);
    device().log().info("set finish call finish turn");
    SendFinishTurn();
    payOut(place);
  } else if (gameManager().currentPlayer && gameManager().currentPlayer->isBot) {
    // A bot has no device of its own to hand its turn on, so that is done here. The hand-over of
    // another human player arrives as an event instead.
    SendFinishTurn();
  }
  if (frame) frame->setPositionSprite(place);
  CheckPlayersIfShouldFinishGame();
  placeWaitingFinishers();
}

// Without a board there is nothing to compare with, so the answer is true and onFinishedGame
// places the player at once. A seat the board model does not have counts as not home.
bool GameGUIController::broughtHome(int seat) const {
  rules::LudoGameController* shown = board();
  if (!shown) return true;
  const rules::Board& model = shown->model();
  return seat < model.seatCount() && model.finishedPawns(seat) >= model.pawnsToFinish();
}

bool GameGUIController::othersStillPlaying(int seat) const {
  for (int s = 0; s < static_cast<int>(playerObjects.size()); ++s)
    if (s != seat && s != myIndex && isActive(*playerObjects[s])) return true;
  return false;
}

// Places at most one finisher per call. SetFinishGame ends by calling this method again, which
// takes the next one, so the entry is erased first and the loop is left afterwards: the nested
// call may have changed the list under the index.
void GameGUIController::placeWaitingFinishers() {
  for (std::size_t w = 0; w < waitingFinishers_.size(); ++w) {
    const std::string id = waitingFinishers_[w];
    if (othersStillPlaying(GetPlayerPosition(id))) continue;
    waitingFinishers_.erase(waitingFinishers_.begin() + static_cast<std::ptrdiff_t>(w));
    SetFinishGame(id, false);
    return;
  }
}

// The leaver's pawns go home after its last moves, also those still
// waiting here for a pawn to stop.
void GameGUIController::onPlayerLeft(const services::PlayerInfo& player) {
  device().log().info("Player disconnected: " + player.nickname);
  // Nicknames in the room are the seat ids. The seat is looked up now, but the rest waits behind
  // the held board events; the finish check runs even if the leaver had no seat here.
  afterBoardEvents([this, s = GetPlayerPosition(player.nickname)] {
    if (s >= 0) setPlayerDisconnected(s);
    CheckPlayersIfShouldFinishGame();
    placeWaitingFinishers();
  });
}

// A seat leaves once; a second notice for it changes nothing.
void GameGUIController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= static_cast<int>(playerObjects.size())) return;
  const match::PlayerObject& seat = *playerObjects[i];
  const bool finished = isFinished(seat);
  if (!isActive(seat) && !finished) return;
  // Lowered for a finished leaver too, and even once the results are shown, unlike the count of
  // active players below: SetFinishGame has already taken a finisher out of that one.
  --requiredToStart;
  if (FinishWindowActive) return;
  if (!finished) --ActivePlayersInRoom;
  device().log().info("Active players: " + std::to_string(ActivePlayersInRoom));
  // The turn moves on only while at least two seats still play. Before the match has started only
  // the index advances, as waitForPlayersToStart sets the first turn itself.
  if (currentPlayerIndex == i && ActivePlayersInRoom >= 2) {
    setCurrentPlayerIndex(i);
    if (AllPlayersReady) SetTurn();
  }
  if (auto* frame = avatarOf(seat)) frame->PlayerLeftRoom();
  if (seat.dice) seat.dice->setActive(false);
  // A finisher who leaves keeps its pawns where they are; only a seat that was still playing has
  // them sent back.
  if (finished) return;
  for (engine::GameObject* object : seat.pawns)
    if (auto* pawn = object ? object->getComponent<rules::LudoPawnController>() : nullptr) pawn->GoToInitPosition();
}

// Decides by the seats still playing. With four seats, two finished and one gone, one is left: if
// it is the local player, it takes the next place and the match ends; if it is a bot, it is placed
// without playing on; if it is another human, the match goes on.
void GameGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive) return;
  if (ActivePlayersInRoom == 0) {
    StopAndFinishGame();
  } else if (ActivePlayersInRoom == 1) {
    if (!iFinished) {
      StopAndFinishGame();
    } else if (CheckIfOtherPlayerIsBot()) {
      AddBotToListOfWinners();
      StopAndFinishGame();
    }
  } else if (iFinished && TIPButtonObject) {
    TIPButtonObject->setActive(true);
  }
}

// Not a pure check: it marks the bot finished, which keeps it out of the remaining players in
// ShowGameFinishWindow. Active stays set because AddBotToListOfWinners, called next, finds the bot
// by it.
bool GameGUIController::CheckIfOtherPlayerIsBot() {
  for (const auto& seat : playerObjects) {
    PlayerAvatarController* frame = avatarOf(*seat);
    if (!isBotId(seat->id) || !frame || !frame->Active) continue;
    frame->finished = true;
    return true;
  }
  return false;
}

void GameGUIController::AddBotToListOfWinners() {
  for (const auto& seat : playerObjects) {
    const PlayerAvatarController* frame = avatarOf(*seat);
    if (isBotId(seat->id) && frame && frame->Active) playersFinished.push_back(seat);
  }
}

void GameGUIController::StopAndFinishGame() {
  StopTimers();
  // Does nothing if the local player has already finished. Otherwise, when this brings the count
  // to 0, the finish check inside calls StopAndFinishGame again and the window opens there; the
  // call below then returns at once.
  SetFinishGame(myId, true);
  ShowGameFinishWindow();
}

// Leaving before the finish forfeits: the fee was taken at set-up and
// nothing is paid.
void GameGUIController::LeaveGame(bool finishWindow) {
  // A finished player who leaves from the board gets the results first; only a call with
  // finishWindow set then really leaves.
  if (iFinished && !finishWindow) {
    ShowGameFinishWindow();
    return;
  }
  engine::Prefs& prefs = device().prefs();
  // A missing count is read as 1, so the first match left stores 2.
  prefs.setInt("GamesPlayed", prefs.getInt("GamesPlayed", 1) + 1);
  prefs.save();
  if (!device().scenes().loadScene("MenuScene")) device().log().error("Leave match: no scene MenuScene");
  match::GameManager& gm = gameManager();
  if (services::RoomService* service = rooms()) {
    service->setBackgroundTimeout(config::StaticStrings::photonDisconnectTimeoutLong, {}, {});
    service->leaveRoom(false, {}, {});
  }
  gm.roomOwner = false;
  gm.resetAllData();
}

void GameGUIController::TIPButton() {
  if (TIPObject) TIPObject->setActive(!TIPObject->activeSelf());
}

}  // namespace game

// The turn cycle and the turn clocks.
#include <string>

#include "engine/audio_source.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "game/update_player_timer.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/i_mini_game.h"
#include "match/log_line.h"
#include "match/player_object.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"

namespace game {

PlayerAvatarController* GameGUIController::avatarOf(const match::PlayerObject& seat) const {
  return seat.AvatarObject ? seat.AvatarObject->getComponent<PlayerAvatarController>() : nullptr;
}

UpdatePlayerTimer* GameGUIController::clockOf(int seat) const {
  return seat >= 0 && seat < static_cast<int>(seatParts_.size()) ? seatParts_[seat].clock : nullptr;
}

void GameGUIController::playAudio(engine::AudioSource* source) {
  if (source) source->play();
}

// Seat `current` itself comes round again only after every other seat was
// passed; with no active seat at all the walk stops after one round.
void GameGUIController::setCurrentPlayerIndex(int current) {
  const int n = static_cast<int>(playerObjects.size());
  if (n == 0) return;
  for (int k = current + 1; k <= current + n; ++k) {
    currentPlayerIndex = ((k % n) + n) % n;
    gameManager().currentPlayer = playerObjects[currentPlayerIndex];
    if (isActive(*playerObjects[currentPlayerIndex])) return;
  }
}

void GameGUIController::SetTurn() {
  device().log().info("SET TURN CALLED");
  if (playerObjects.empty()) return;
  for (const SeatParts& parts : seatParts_)
    if (parts.die) parts.die->EnableDiceShadow();
  const auto& current = playerObjects[currentPlayerIndex];
  if (auto* die = seatParts_[currentPlayerIndex].die) die->DisableDiceShadow();
  gameManager().currentPlayer = current;
  if (current->id == myId) {
    SetMyTurn();
  } else if (current->isBot) {
    BotTurn();
  } else {
    SetOpponentTurn();
  }
  // The events of a seat whose turn this device had not reached yet wait on the board.
  if (rules::LudoGameController* held = board()) held->releaseHeldEvents();
}

void GameGUIController::SetMyTurn() {
  if (match::IMiniGame* board = gameManager().miniGame) board->setMyTurn();
  StartTimer();
}

void GameGUIController::SetOpponentTurn() {
  device().log().info("Opponent turn");
  playAudio(oppoTurnSource);
  StartTimer();
}

void GameGUIController::BotTurn() {
  playAudio(oppoTurnSource);
  device().log().info("Bot Turn");
  StartTimer();
  if (match::IMiniGame* board = gameManager().miniGame) board->BotTurn(true);
}

// Only the local player's turns are handed on over the wire; a bot's turn
// ends alike on every device. A remote human's turn is ended by its own
// device, so a late call while such a turn runs here (a clock or a delayed
// turn end of the local player's own turn arriving after the hand-over) is
// dropped instead of handing over a turn that is not ours.
void GameGUIController::SendFinishTurn() {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  const auto& current = gameManager().currentPlayer;
  if (current && current->isBot) {
    BotDelay();
    return;
  }
  if (!current || current->id != myId) {
    device().log().warn("Turn end outside the local player's turn: ignored");
    return;
  }
  raise(static_cast<std::uint8_t>(match::EnumPhoton::NextPlayerTurn), std::int32_t{myIndex});
  device().log().info((match::LogLine("PLAYER BEFORE: ") << currentPlayerIndex).view());
  setCurrentPlayerIndex(myIndex);
  device().log().info((match::LogLine("PLAYER AFTER: ") << currentPlayerIndex << " isbot: "
                       << (playerObjects[currentPlayerIndex]->isBot ? "true" : "false"))
                          .view());
  SetTurn();
  if (match::IMiniGame* board = gameManager().miniGame) board->setOpponentTurn();
}

void GameGUIController::BotDelay() {
  if (FinishWindowActive) return;
  setCurrentPlayerIndex(currentPlayerIndex);
  SetTurn();
}

void GameGUIController::StartTimer() {
  for (int s = 0; s < static_cast<int>(playerObjects.size()); ++s)
    if (auto* clock = clockOf(s)) clock->setShown(s == currentPlayerIndex);
}

void GameGUIController::StopTimers() {
  for (const SeatParts& parts : seatParts_)
    if (parts.clock) parts.clock->setShown(false);
}

void GameGUIController::PauseTimers() {
  if (playerObjects.empty()) return;
  if (auto* clock = clockOf(currentPlayerIndex)) clock->Pause();
}

void GameGUIController::restartTimer() {
  if (playerObjects.empty()) return;
  if (auto* clock = clockOf(currentPlayerIndex)) clock->restartTimer();
}

void GameGUIController::PlayMyTurnSound() { playAudio(myTurnSource); }

}  // namespace game

/*
 * Runs a minimal turn cycle over the game manager's seats and logs the calls it receives. The end
 * of a turn goes through advance, which picks the next unfinished seat, to SetTurn, which tells
 * the board who plays. Both keep the manager's currentPlayer in step with currentPlayerIndex. Turn
 * ends that arrive from another device take the same path but raise no callback.
 */
#include "rules/turn_control_stand_in.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/i_mini_game.h"
#include "match/player_object.h"
#include "rules/game_dice_controller.h"

namespace rules_test {

int TurnControlStandIn::count(std::string_view call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

bool TurnControlStandIn::matchOver() const {
  const auto seats = device().singleton<match::GameManager>().playerObjects.size();
  return seats - finished.size() < 2;
}

void TurnControlStandIn::advance(int from) {
  auto& gm = device().singleton<match::GameManager>();
  const int n = static_cast<int>(gm.playerObjects.size());
  // Begins after `from` and comes back to it last: with four seats and from = 2 the order is 3, 0,
  // 1, 2.
  for (int k = from + 1; k <= from + n; ++k) {
    currentPlayerIndex = k % n;
    gm.currentPlayer = gm.playerObjects[currentPlayerIndex];
    if (!finished.contains(currentPlayerIndex)) return;
  }
}

void TurnControlStandIn::SetTurn() {
  auto& gm = device().singleton<match::GameManager>();
  gm.currentPlayer = gm.playerObjects[currentPlayerIndex];
  for (const auto& seat : gm.playerObjects) {
    if (auto* die = seat->dice ? seat->dice->getComponent<rules::GameDiceController>() : nullptr) {
      die->EnableDiceShadow();
    }
  }
  if (auto* die = gm.currentPlayer->dice->getComponent<rules::GameDiceController>()) die->DisableDiceShadow();
  if (currentPlayerIndex == myIndex) {
    gm.miniGame->setMyTurn();
  } else if (gm.currentPlayer->isBot) {
    gm.miniGame->BotTurn(true);
  }
}

void TurnControlStandIn::SendFinishTurn() {
  calls.emplace_back("SendFinishTurn");
  if (!runsTurns || matchOver()) return;
  auto& gm = device().singleton<match::GameManager>();
  if (gm.currentPlayer->isBot) {
    advance(currentPlayerIndex);
    SetTurn();
    return;
  }
  if (onHandOver) onHandOver(myIndex);
  advance(myIndex);
  SetTurn();
  gm.miniGame->setOpponentTurn();
}

void TurnControlStandIn::FinishedGame() {
  calls.emplace_back("FinishedGame");
  if (!runsTurns) return;
  // Must come before SendFinishTurn, whose matchOver check and advance already have to see this
  // seat as finished.
  finished.insert(currentPlayerIndex);
  if (currentPlayerIndex == myIndex && onFinished) onFinished(myIndex);
  SendFinishTurn();
}

void TurnControlStandIn::receiveHandOver(int seat) {
  // A hand-over counts only if this device has the same seat on turn.
  if (seat != currentPlayerIndex || matchOver()) return;
  advance(seat);
  SetTurn();
}

void TurnControlStandIn::receiveFinished(int seat) { finished.insert(seat); }

}  // namespace rules_test

/*
 * Lets the player choose a rules variant and an entry fee, keeps both in the shared GameManager,
 * and starts the match from them. Show wires the toggles and resets the choices; toggle and bid
 * changes then write mode and payoutCoins. startGame reads payoutCoins back, together with type
 * and JoinedByID, to decide how the match begins.
 */
#include "lobby/game_configration_controller.h"

#include <algorithm>

#include "config/static_strings.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "lobby/play_fab_manager.h"
#include "lobby/random_game.h"
#include "lobby/set_my_data.h"
#include "match/game_manager.h"

namespace lobby {
namespace {

using config::StaticStrings;

// Taken from the fee table, so the upper bound follows its length; bidValuesStrings is read with
// the same index and needs an entry for each fee.
constexpr int kLastBidIndex = static_cast<int>(StaticStrings::bidValues.size()) - 1;

void matchPlayer(const match::GameManager& gm) {
  if (gm.matchPlayerObject == nullptr) return;
  if (auto* data = gm.matchPlayerObject->getComponent<SetMyData>()) data->MatchPlayer();
}

}  // namespace

void GameConfigrationController::Show() {
  auto& gm = device().singleton<match::GameManager>();
  gameObject().setActive(true);
  for (int i = 0; i < static_cast<int>(Toggles.size()); ++i) {
    if (Toggles[static_cast<std::size_t>(i)] == nullptr) continue;
    // Show can run again without a hide in between; without this removal a second handler would be
    // added and one tap would be handled twice.
    Toggles[static_cast<std::size_t>(i)]->removeAllListeners();
    Toggles[static_cast<std::size_t>(i)]->addListener([this, i](bool on) { onToggle(i, on); });
  }
  currentBidIndex = 0;
  UpdateBid(true);
  if (Toggles[0] != nullptr) Toggles[0]->setIsOn(true, false);
  // Called directly so that the mode becomes Classic and the other toggles go off even when
  // Toggles[0] is null.
  onToggle(0, true);
  const bool isPrivate = gm.type == match::MyGameType::Private;
  if (TitleText != nullptr) {
    TitleText->text = isPrivate ? "Private Room"
                                : (gm.type == match::MyGameType::FourPlayer ? "Four Players" : "Two Players");
  }
  if (privateRoomJoin != nullptr) privateRoomJoin->setActive(isPrivate);
}

void GameConfigrationController::HideThisScreen() {
  for (engine::Toggle* toggle : Toggles) {
    if (toggle != nullptr) toggle->removeAllListeners();
  }
  if (privateRoomJoin != nullptr) privateRoomJoin->setActive(false);
  currentBidIndex = 0;
  // With false only the label and the minus button go back to the first fee; payoutCoins keeps the
  // amount the player chose.
  UpdateBid(false);
  for (std::size_t i = 0; i < Toggles.size(); ++i) {
    if (Toggles[i] != nullptr) Toggles[i]->setIsOn(i == 0, false);
  }
  gameObject().setActive(false);
}

void GameConfigrationController::IncreaseBid() {
  if (currentBidIndex >= kLastBidIndex) return;
  ++currentBidIndex;
  UpdateBid(true);
}

void GameConfigrationController::DecreaseBid() {
  if (currentBidIndex < 1) return;
  --currentBidIndex;
  UpdateBid(true);
}

// The index is used unchecked, so callers must keep currentBidIndex inside the table: they set it
// to 0 or move it one step behind a bounds check.
void GameConfigrationController::UpdateBid(bool changeBidInGM) {
  const auto index = static_cast<std::size_t>(currentBidIndex);
  if (bidText != nullptr) bidText->text = std::string(StaticStrings::bidValuesStrings[index]);
  if (changeBidInGM) device().singleton<match::GameManager>().payoutCoins = StaticStrings::bidValues[index];
  if (MinusButton != nullptr) MinusButton->interactable = currentBidIndex > 0;
}

void GameConfigrationController::ChangeGameMode(bool isActive, match::MyGameMode mode) {
  if (isActive) device().singleton<match::GameManager>().mode = mode;
}

void GameConfigrationController::onToggle(int index, bool on) {
  if (!on) {
    // A tap on the toggle that is on leaves it on: one variant is always chosen.
    const bool anyOn = std::any_of(Toggles.begin(), Toggles.end(), [](engine::Toggle* t) { return t && t->isOn(); });
    if (!anyOn && Toggles[static_cast<std::size_t>(index)] != nullptr) {
      Toggles[static_cast<std::size_t>(index)]->setIsOn(true, false);
    }
    return;
  }
  // With index 1 switched on, toggles 0 and 2 go off and the mode becomes Quick.
  for (std::size_t i = 0; i < Toggles.size(); ++i) {
    if (static_cast<int>(i) != index && Toggles[i] != nullptr) Toggles[i]->setIsOn(false, false);
  }
  ChangeGameMode(true, modes[static_cast<std::size_t>(index)]);
}

void GameConfigrationController::startGame() {
  auto& gm = device().singleton<match::GameManager>();
  // Coins equal to the fee are enough. JoinByRoomID sets payoutCoins to the largest int for a room
  // without a fee, so any smaller balance ends here with the dialog.
  if (gm.myPlayerData.GetCoins() < gm.payoutCoins) {
    if (gm.dialog != nullptr) gm.dialog->setActive(true);
    return;
  }
  if (gm.type != match::MyGameType::Private) {
    startRandomGame(device());
  } else if (gm.JoinedByID) {
    // JoinByRoomID has already asked the room service to join, so only the waiting display is left
    // to start.
    device().log().info("Joined by id!");
    matchPlayer(gm);
  } else {
    device().log().info("Joined and created");
    if (gm.playfabManager != nullptr) gm.playfabManager->CreatePrivateRoom();
    matchPlayer(gm);
  }
}

// JoinByRoomID leaves JoinedByID true even when its code finds no room; without this reset
// startGame would take the joined branch and create nothing.
void GameConfigrationController::setCreatedProvateRoom() {
  device().singleton<match::GameManager>().JoinedByID = false;
}

}  // namespace lobby

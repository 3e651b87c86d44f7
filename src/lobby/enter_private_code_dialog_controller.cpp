#include "lobby/enter_private_code_dialog_controller.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "lobby/game_configration_controller.h"
#include "lobby/room_values.h"
#include "match/game_manager.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace lobby {

void EnterPrivateCodeDialogController::Show() {
  gameObject().setActive(true);
  if (inputField != nullptr) inputField->setText("");
  if (confirmationText != nullptr) confirmationText->setActive(false);
  if (joinButton != nullptr) joinButton->interactable = false;
}

void EnterPrivateCodeDialogController::onValueChanged() {
  if (inputField == nullptr) return;
  std::string digits = inputField->text();
  std::erase_if(digits, [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); });
  if (digits.size() > kCodeLength) digits.resize(kCodeLength);
  if (digits != inputField->text()) return inputField->setText(digits);
  const bool complete = digits.size() >= kCodeLength;
  if (confirmationText != nullptr) confirmationText->setActive(!complete);
  if (joinButton != nullptr) joinButton->interactable = complete;
}

// Only rooms the lobby shows can be found: a private room closed by its start
// is gone from the list. A room without a fee is refused by the coin check.
// A code that finds nothing leaves the chosen fee as it was, so that a room
// created next does not go out with a fee of 0.
void EnterPrivateCodeDialogController::JoinByRoomID() {
  auto& gm = device().singleton<match::GameManager>();
  const int chosenFee = gm.payoutCoins;
  gm.JoinedByID = true;
  gm.payoutCoins = 0;
  const std::string code = inputField != nullptr ? inputField->text() : std::string();
  services::RoomService* rooms = services::ServiceHub::of(device()).rooms;
  const std::vector<services::RoomListEntry> none;
  const auto& list = rooms != nullptr ? rooms->roomList() : none;
  device().log().info("Rooms count: " + std::to_string(list.size()));
  if (list.empty()) device().log().info("no rooms!");
  bool found = false;
  for (const services::RoomListEntry& room : list) {
    if (room.name != code) continue;
    found = true;
    if (const auto fee = roomInt(room.props, "pc")) {
      gm.payoutCoins = static_cast<int>(std::clamp<std::int64_t>(*fee, 0, std::numeric_limits<int>::max()));
      if (const auto mode = roomMode(room.props)) gm.mode = *mode;
      if (gm.myPlayerData.GetCoins() >= gm.payoutCoins) rooms->joinRoom(room.name, {}, {});
    } else {
      gm.payoutCoins = std::numeric_limits<int>::max();
    }
    if (GameConfiguration != nullptr) GameConfiguration->startGame();
  }
  if (found) return;
  gm.payoutCoins = chosenFee;
  if (failedDialog != nullptr) failedDialog->setActive(true);
}

}  // namespace lobby

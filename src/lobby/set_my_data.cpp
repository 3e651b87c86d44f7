/*
 * Copies the local player's details from the shared GameManager to the waiting screen's widgets,
 * skipping those not connected.
 */
#include "lobby/set_my_data.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "lobby/control_avatars.h"
#include "match/game_manager.h"

namespace lobby {

void SetMyData::MatchPlayer() {
  const auto& gm = device().singleton<match::GameManager>();
  // Without a chosen avatar the widget keeps the picture it already has.
  if (!gm.avatarMy.empty() && myAvatar != nullptr) myAvatar->picture = gm.avatarMy;
  if (myName != nullptr) myName->text = gm.nameMy;
  if (gm.controlAvatars != nullptr) gm.controlAvatars->reset();
}

void SetMyData::setBackButton(bool shown) {
  if (backButton != nullptr) backButton->setActive(shown);
}

}  // namespace lobby

/*
 * Runs the waiting screen from the shared GameManager record and the room service. reset sets the
 * screen up for the kind of match, then PlayerJoined and PlayerDisconnected keep
 * currentPlayersCount and the seat frames in step with the record's opponent arrays. Once the
 * count reaches requiredPlayers, the master client starts the match through playfabManager. The
 * cancel paths leave the room, hide the canvas and put the long background timeout back, some of
 * them after a delay.
 */
#include "lobby/control_avatars.h"

#include <algorithm>

#include "config/static_strings.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/text.h"
#include "lobby/coin_text.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/service_hub.h"
#include "services/share_sheet.h"

namespace lobby {
namespace {

using config::StaticStrings;

constexpr double kCancelDelay = 3.0;
constexpr double kCancelGameDelay = 5.0;
// The game's product page in the app store.
constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=com.ludo.qorvi.new2020";

// True only for the player who opened the private room; one who entered by its code has JoinedByID
// set and gets no code or invite controls.
bool isCreatingPrivateRoom(const match::GameManager& gm) {
  return gm.type == match::MyGameType::Private && !gm.JoinedByID;
}

}  // namespace

services::RoomService* ControlAvatars::rooms() const { return services::ServiceHub::of(device()).rooms; }

// Other code reaches this screen through the GameManager, so the pointer must not outlive the
// component; OnDestroy takes it back.
void ControlAvatars::Start() { device().singleton<match::GameManager>().controlAvatars = this; }

void ControlAvatars::OnDestroy() {
  auto& gm = device().singleton<match::GameManager>();
  // Clears the pointer only while it is still this component's, so a screen that registered later
  // keeps its registration.
  if (gm.controlAvatars == this) gm.controlAvatars = nullptr;
}

void ControlAvatars::setBackgroundTimeout(double seconds) {
  if (services::RoomService* service = rooms()) service->setBackgroundTimeout(seconds, {}, {});
}

void ControlAvatars::leaveRoom() {
  services::RoomService* service = rooms();
  // Does nothing outside a room, so the cancel paths can call it without checking first.
  if (service != nullptr && service->currentRoom() != nullptr) service->leaveRoom(true, {}, {});
}

// The creator of a private room may leave the app to invite friends, so the
// room keeps him for 300 s; every other wait gives up on him after 0.2 s.
void ControlAvatars::reset() {
  // Reads type, JoinedByID and payoutCoins from the record, so these must be set before the call.
  auto& gm = device().singleton<match::GameManager>();
  const bool creating = isCreatingPrivateRoom(gm);
  setStartButtonUsable(false);
  if (creating) {
    device().log().info("Timeout infinity");
    setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
  } else {
    device().log().info("Timeout 0.2s");
    setBackgroundTimeout(StaticStrings::photonDisconnectTimeout);
  }
  // Counts the local player too. A private room takes the same size as a four-player table: 4, or
  // 2 when that mode is switched off.
  gm.requiredPlayers = gm.type == match::MyGameType::TwoPlayer ? 2 : (StaticStrings::isFourPlayerModeEnabled ? 4 : 2);
  show(RoomIDObject, creating);
  if (creating && RoomIDText != nullptr) RoomIDText->text = "Fetching...";
  show(CancelButton, false);
  // The scene's choice: each kind of wait shows only its own controls.
  const bool isPrivate = gm.type == match::MyGameType::Private;
  show(cancelGameButton, !isPrivate);
  // The object is reached through the button, so the pointer is checked before it is followed.
  if (startButtonPrivate != nullptr) show(&startButtonPrivate->gameObject(), isPrivate);
  for (int i = 0; i < kSeats; ++i) {
    show(InviteToJoinButtons[static_cast<std::size_t>(i)], creating);
    show(OppoAvatar[static_cast<std::size_t>(i)], false);
    setSeatName(i, "");
    // One searching indicator per awaited opponent: for 2 players only seat 0 passes i < 1, for 4
    // players seats 0 to 2 do.
    show(OppoProgressBar[static_cast<std::size_t>(i)], i < gm.requiredPlayers - 1);
  }
  // Has to follow the loop above, which shows every invite button to the creator of a private
  // room; without four-player mode only seat 0 can be filled.
  if (!StaticStrings::isFourPlayerModeEnabled) {
    for (std::size_t i = 1; i < kSeats; ++i) {
      show(OppoAvatar[i], false);
      show(InviteToJoinButtons[i], false);
    }
  }
  if (leftcoins != nullptr) leftcoins->text = shortCoinText(gm.payoutCoins);
  if (rightCoins != nullptr) rightCoins->text = shortCoinText(gm.payoutCoins);
  // The pot is one stake per player, widened before multiplying so the product is formed in 64
  // bits. A stake of 2500 with 4 players shows 2.5k at the sides and 10k in the centre.
  if (centerCoins != nullptr) centerCoins->text = shortCoinText(std::int64_t{gm.payoutCoins} * gm.requiredPlayers);
  show(FailedToJoinRoomWindow, false);
  show(cantPlayNowOppo, false);
  show(matchPlayersCanvas, true);
}

void ControlAvatars::setCancelButton() {
  // reset hides this control for every kind of wait, so it has to be called after reset to have an
  // effect.
  if (device().singleton<match::GameManager>().type == match::MyGameType::Private) show(CancelButton, true);
}

void ControlAvatars::updateRoomID(const std::string& id) {
  device().singleton<match::GameManager>().privateRoomID = id;
  if (RoomIDText != nullptr) RoomIDText->text = id;
}

void ControlAvatars::PlayerJoined(int index, const std::string& id) {
  // The seat's id, name and picture must already be in the GameManager arrays, and index must lie
  // in 0..kSeats-1, as it is not checked here.
  auto& gm = device().singleton<match::GameManager>();
  const auto seat = static_cast<std::size_t>(index);
  device().log().info("PLAYJOINED");
  gm.currentPlayersCount += 1;
  // An id that no longer holds a seat stops here, before any sound, display or match start. The
  // count has already gone up by then, as the counterpart of the unconditional decrement in
  // PlayerDisconnected.
  if (std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), id) == gm.opponentsIDs.end()) return;
  if (playerJoin != nullptr) playerJoin->play();
  show(InviteToJoinButtons[seat], false);
  show(OppoAvatar[seat], true);
  // A seat taken again shows its new player's picture, or none, never the last one's.
  if (OppoAvatarImage[seat] != nullptr) {
    OppoAvatarImage[seat]->picture = gm.opponentsAvatars[seat].empty() ? noAvatarSprite : gm.opponentsAvatars[seat];
  }
  setSeatName(index, gm.opponentsNames[seat]);
  device().log().info("Current players count: " + std::to_string(gm.currentPlayersCount));
  services::RoomService* service = rooms();
  const bool master = service != nullptr && service->isMasterClient();
  // With requiredPlayers at 4, a count of 3 makes the master client wait again and a count of 4
  // makes it start. Other clients only update their display.
  if (gm.currentPlayersCount < gm.requiredPlayers) {
    if (master && gm.playfabManager != nullptr) {
      gm.playfabManager->WaitForNewPlayer();
      device().log().info("INVOKE PLAYJOINED");
    }
  } else if (master && gm.playfabManager != nullptr) {
    gm.playfabManager->StartGame();
  }
}

void ControlAvatars::PlayerDisconnected(int index) {
  auto& gm = device().singleton<match::GameManager>();
  const auto seat = static_cast<std::size_t>(index);
  if (playerLeft != nullptr) playerLeft->play();
  gm.currentPlayersCount -= 1;
  // An emptied id matches no player, so a late PlayerJoined for the one who left finds nothing and
  // returns early.
  gm.opponentsIDs[seat].reset();
  gm.opponentsNames[seat].clear();
  gm.opponentsAvatars[seat].clear();
  if (OppoAvatarImage[seat] != nullptr) OppoAvatarImage[seat]->picture = noAvatarSprite;
  setSeatName(index, "");
  // Only the room's creator gets the invite button back; PlayerJoined hid it when the seat was
  // filled.
  if (isCreatingPrivateRoom(gm)) show(InviteToJoinButtons[seat], true);
  show(OppoAvatar[seat], false);
  device().log().info("Current players count: " + std::to_string(gm.currentPlayersCount));
}

void ControlAvatars::setSeatName(int index, const std::string& name) {
  if (engine::Text* text = OppoNameText[static_cast<std::size_t>(index)]) text->text = name;
}

void ControlAvatars::ShowJoinFailed(const std::string& error) {
  if (FailedToJoinRoomText != nullptr) FailedToJoinRoomText->text = error;
  show(FailedToJoinRoomWindow, true);
}

void ControlAvatars::setStartButtonUsable(bool usable) {
  // Changes only whether the button reacts; whether it is visible is decided in reset.
  if (startButtonPrivate != nullptr) startButtonPrivate->interactable = usable;
}

void ControlAvatars::StartGamePrivate() {
  // Makes the same call as PlayerJoined does for a full table, but without looking at the count,
  // so a private match can begin with seats still free.
  if (auto* manager = device().singleton<match::GameManager>().playfabManager) manager->StartGame();
}

std::string ControlAvatars::shareText(const std::string& code) {
  // Gives the first message, a space and the code, then an empty line, the second message and the
  // store page.
  return std::string(StaticStrings::SharePrivateLinkMessage) + " " + code + "\n\n" +
         std::string(StaticStrings::SharePrivateLinkMessage2) + " " + kStorePage;
}

void ControlAvatars::ShareCode() {
  services::ShareSheet* share = services::ServiceHub::of(device()).share;
  if (share == nullptr) {
    device().log().warn("Share via: this device has no share sheet");
    return;
  }
  share->shareText(shareText(RoomIDText != nullptr ? RoomIDText->text : std::string()), {},
                   [this](const services::ServiceError& e) { device().log().info("Share via: " + e.message); });
}

void ControlAvatars::CancelWaitingForPlayer() { leaveRoom(); }

void ControlAvatars::cancelMatching() {
  // Hidden at once so that the request cannot be repeated during the delay; whether anybody
  // arrived is decided only when cancelGameInvoke runs.
  show(cancelGameButton, false);
  invoke("cancelGameInvoke", kCancelDelay, [this] { cancelGameInvoke(); });
}

void ControlAvatars::cancelGameInvoke() {
  services::RoomService* service = rooms();
  const bool othersHere = service != nullptr && !service->otherPlayers().empty();
  // Either sign of an opponent keeps the room and the screen as they are.
  if (foundPlayer || othersHere) return;
  leaveRoom();
  show(matchPlayersCanvas, false);
  setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
  // Withdraws the ready mark along with the room, so both are given up together.
  if (auto* manager = device().singleton<match::GameManager>().playfabManager) manager->imReady = false;
}

void ControlAvatars::cancelGame() {
  // Leaves no room itself: playerDisconnected has already done so before scheduling this call.
  show(cantPlayNowOppo, false);
  show(matchPlayersCanvas, false);
  setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
}

void ControlAvatars::playerDisconnected() {
  // Differs from PlayerDisconnected only in the first letter: that one frees a single seat and
  // keeps waiting, this one gives up the whole match. The notice stays up for 5 s while the room
  // is already left, then cancelGame closes the screen.
  stopAllCoroutines();
  if (rightCoins != nullptr) show(&rightCoins->gameObject(), false);
  if (leftcoins != nullptr) show(&leftcoins->gameObject(), false);
  show(cantPlayNowOppo, true);
  leaveRoom();
  invoke("cancelGame", kCancelGameDelay, [this] { cancelGame(); });
}

void ControlAvatars::showLongTimeMessage() {
  // Checked at the time of the call, so a late message does not appear once an opponent is found
  // or the screen is hidden.
  if (!foundPlayer && gameObject().activeInHierarchy()) show(longTimeMessage, true);
}

void ControlAvatars::hideLongTimeMessage() { show(longTimeMessage, false); }

void ControlAvatars::hideMessageBubble() {
  if (messageBubble == nullptr) return;
  // The bubble is dismissed by its animation, not by deactivating the object; without an Animator
  // nothing changes.
  if (auto* animator = messageBubble->getComponent<engine::Animator>()) animator->play("HideBubble");
}

}  // namespace lobby

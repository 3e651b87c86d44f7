// The die and move events of the other devices of the room.
#include <array>
#include <string>
#include <utility>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "match/event_code_lines.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match/turn_control.h"
#include "rules/board_event.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace rules {
namespace {

const match::EventCodeLines kReceivedLines("Received event Ludo: ");

constexpr int kLowestDie = 1;
constexpr int kHighestDie = 6;

bool isDieValue(int value) { return value >= kLowestDie && value <= kHighestDie; }

}  // namespace

// The device's service hub outlives every scene object, so it is looked up
// once; its room service is read from it each time.
services::ServiceHub& LudoGameController::hub() const {
  if (!hub_) hub_ = &services::ServiceHub::of(device());
  return *hub_;
}

std::function<void()> LudoGameController::registerEvents() {
  services::RoomService* rooms = hub().rooms;
  if (!rooms) return {};
  rooms->addListener(*this);
  return [this, rooms] { rooms->removeListener(*this); };
}

const std::string* LudoGameController::nicknameInRoom(int actor) const {
  const services::RoomService* rooms = hub().rooms;
  const services::RoomInfo* room = rooms ? rooms->currentRoom() : nullptr;
  if (!room) return nullptr;
  for (const services::PlayerInfo& player : room->players) {
    if (player.actor == actor) return &player.nickname;
  }
  return nullptr;
}

void LudoGameController::sendBoardEvent(match::EnumGame code, const std::string& text) {
  raiseBoardEvent(device(), hub().rooms, code, text);
}

void LudoGameController::OnEvent(std::uint8_t code, const services::EventContent& content, int senderActor) {
  device().log().info(kReceivedLines[code]);
  const auto* text = std::get_if<std::string>(&content);
  if (!text) return;
  if (code == static_cast<std::uint8_t>(match::EnumGame::DiceRoll)) {
    onDiceRoll(*text, senderActor);
  } else if (code == static_cast<std::uint8_t>(match::EnumGame::PawnMove)) {
    onPawnMove(*text, senderActor);
  }
}

// A seat's events come only from the player sitting in it: the sender's
// name in the room is its account id, which must be the seat's id.
match::PlayerObject* LudoGameController::senderSeat(int seat, int senderActor) const {
  const auto& seats = gameManager().playerObjects;
  if (seat < 0 || seat >= static_cast<int>(seats.size()) || !seats[seat]) return nullptr;
  match::PlayerObject* named = seats[seat].get();
  const std::string* sender = nicknameInRoom(senderActor);
  if (!sender || *sender != named->id) {
    device().log().warn("Board event for seat " + std::to_string(seat) + " from actor " +
                        std::to_string(senderActor) + " who does not sit there: ignored");
    return nullptr;
  }
  return named;
}

void LudoGameController::onDiceRoll(std::string_view text, int senderActor) {
  std::array<int, 2> fields;
  if (!readIntegerFields(text, fields) || !isDieValue(fields[0])) return;
  const int value = fields[0];
  if (!senderSeat(fields[1], senderActor)) return;
  GameDiceController* die = dieView(fields[1]);
  if (!die) return;
  held_.submit([this, seatIndex = fields[1]] { return turnReached(seatIndex); },
               [this, die, value] {
                 if (gUIController) gUIController->PauseTimers();
                 steps = value;
                 die->RollDiceStart(value);
               });
}

// A move is replayed as received, in its seat's turn, once the pawn is at
// rest: a move arriving while the pawn still walks the one before (two
// moves after a six, close together) waits for it. It is checked against
// the route only then, on the board as the moves before it left it: a move
// that overshoots the finish would leave the pawn listed on no square.
void LudoGameController::onPawnMove(std::string_view text, int senderActor) {
  std::array<int, 3> fields;
  if (!readIntegerFields(text, fields)) return;
  const int pawnIndex = fields[0];
  const int value = fields[2];
  match::PlayerObject* seat = senderSeat(fields[1], senderActor);
  if (!seat || pawnIndex < 0 || pawnIndex >= static_cast<int>(seat->pawns.size()) || !seat->pawns[pawnIndex])
    return;
  auto* pawn = seat->pawns[pawnIndex]->getComponent<LudoPawnController>();
  if (!pawn) return;
  held_.submit([this, pawn, seatIndex = fields[1]] { return turnReached(seatIndex) && atRest(*pawn); },
               [this, pawn, pawnIndex, value] {
                 if (!model().fitsRoute({pawn->playerIndex, pawnIndex, value})) return;
                 steps = value;
                 pawn->MakeMovePC();
               });
}

// A human seat's turn follows the bot turns before it on every device; only
// while a bot is on turn here can this device be behind the sender.
bool LudoGameController::turnReached(int seat) const {
  const auto& current = gameManager().currentPlayer;
  return !current || !current->isBot || currentSeatIndex() == seat;
}

bool LudoGameController::atRest(const LudoPawnController& pawn) {
  if (pawn.isMoving() || (pawn.pawnInJoint && pawn.pawnInJoint->isMoving())) return false;
  const PawnId id = pawn.id();
  if (!model().hasPawn(id) || !model().inJoint(id)) return true;
  const LudoPawnController* partner = pawnView(model().partner(id));
  return !partner || !partner->isMoving();
}

}  // namespace rules

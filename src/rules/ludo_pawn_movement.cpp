// Starting a move, its timed hops, going home, and laying out shared squares.
#include <algorithm>
#include <array>
#include <string>

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match/turn_control.h"
#include "rules/board.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules {
namespace {

constexpr double kMoveEnlargement = 1.2;
constexpr double kStackWidth = 20;
constexpr int kMaxStack = kPawnsPerSeat * kMaxSeats;

}  // namespace

void LudoPawnController::Start() {
  if (dice) diceController = dice->getComponent<GameDiceController>();
  if (engine::GameObject* board = device().find("GameSpecific")) {
    ludoController = board->getComponent<LudoGameController>();
  }
  rect = &gameObject().rect();
  initScale = rect->scale;
  initPosition = rect->anchoredPosition;
  button = gameObject().getComponent<engine::Button>();
  if (button) button->interactable = false;
  canMakeJoint = gameManager().mode == match::MyGameMode::Master;
}

// The device's match record outlives every scene object, so it is looked up once.
match::GameManager& LudoPawnController::gameManager() const {
  if (!gameManager_) gameManager_ = &device().singleton<match::GameManager>();
  return *gameManager_;
}

match::PlayerObject* LudoPawnController::seat() const {
  const auto& seats = gameManager().playerObjects;
  if (playerIndex < 0 || playerIndex >= static_cast<int>(seats.size())) return nullptr;
  return seats[playerIndex].get();
}

match::PlayerObject* LudoPawnController::currentSeat() const { return gameManager().currentPlayer.get(); }

bool LudoPawnController::ownSeatIsBot() const {
  const match::PlayerObject* owner = seat();
  return owner && owner->isBot;
}

bool LudoPawnController::currentSeatIsBot() const {
  const match::PlayerObject* current = currentSeat();
  return current && current->isBot;
}

LudoPathObjectController* LudoPawnController::square() const {
  if (currentPosition < 0 || currentPosition >= routeLength()) return nullptr;
  return path[currentPosition];
}

void LudoPawnController::UpdatePosition(engine::Vec2 position) {
  gameObject().rect().anchoredPosition = position;
}

void LudoPawnController::resetScale() { gameObject().rect().scale = initScale; }

void LudoPawnController::showJointPicture(bool joint) {
  if (pawnTop) pawnTop->setActive(!joint);
  if (pawnTopMultiple) pawnTopMultiple->setActive(joint);
}

void LudoPawnController::Highlight(bool active) {
  const bool on = active && !currentSeatIsBot();
  if (button) button->interactable = on;
  if (highlight) highlight->setActive(on);
}

// The event goes out before the local move starts and carries the full die
// value, also for a joint, so that every receiver halves it the same way.
void LudoPawnController::sendMoveEvent() const {
  const match::TurnControl* turns = ludoController->gUIController;
  const std::string text = std::to_string(index) + ";" +
                           std::to_string(turns ? turns->GetCurrentPlayerIndex() : playerIndex) + ";" +
                           std::to_string(ludoController->steps);
  ludoController->sendBoardEvent(match::EnumGame::PawnMove, text);
}

void LudoPawnController::MakeMove() {
  if (!ludoController) return;
  sendMoveEvent();
  gameManager().diceShot = true;
  myTurn = true;
  if (ludoController->gUIController) ludoController->gUIController->PauseTimers();
  ludoController->Unhighlight();
  startMove();
}

void LudoPawnController::MakeMovePC() {
  if (!ludoController) return;
  myTurn = false;
  if (ludoController->gUIController) ludoController->gUIController->PauseTimers();
  startMove();
}

// The board carries the move out at once; the pawns then walk it. A joint's
// two pawns walk together, and the pair arrives once, leader first.
void LudoPawnController::startMove() {
  const Move move{playerIndex, index, ludoController->steps};
  if (!ludoController->model().fitsRoute(move)) {
    device().log().error("Pawn " + gameObject().path() + " cannot move " + std::to_string(move.value));
    return;
  }
  const MoveOutcome outcome = ludoController->applyMove(move);
  LudoPawnController* partner = outcome.hasPartner() ? ludoController->pawnView(outcome.partner) : nullptr;
  arrivalOrder_ = {this};
  if (partner) arrivalOrder_.insert(mainInJoint ? arrivalOrder_.end() : arrivalOrder_.begin(), partner);
  for (LudoPawnController* pawn : arrivalOrder_) pawn->mover_ = this;
  arrival_ = outcome;
  if (outcome.from < 0) {
    GoToStartPosition();
  } else {
    if (partner) partner->MoveBySteps(outcome.squares);
    MoveBySteps(outcome.squares);
  }
  isOnBoard = true;
}

// Entering uses up the six: the pawn stops on its start square.
void LudoPawnController::GoToStartPosition() {
  if (path.empty()) return;
  gameObject().setAsLastSibling();
  currentPosition = 0;
  moving_ = true;
  MoveDelayed(0, initPosition, path[0]->position(), MoveToStartPositionSpeed, true, true);
}

// The pawn leaves its square at once and reaches its destination index
// before the hops start; it is listed on no square until it arrives.
void LudoPawnController::MoveBySteps(int steps) {
  if (currentPosition < 0 || steps < 1 || currentPosition + steps > routeLength() - 1) {
    device().log().error("Pawn " + gameObject().path() + " cannot move " + std::to_string(steps) + " from " +
                         std::to_string(currentPosition));
    return;
  }
  moving_ = true;
  LudoPathObjectController* from = path[currentPosition];
  from->RemovePawn(this);
  RepositionPawns(static_cast<int>(from->pawns.size()), currentPosition);
  gameObject().setAsLastSibling();
  for (int i = 0; i < steps; ++i) {
    const engine::Vec2 start = path[currentPosition]->position();
    ++currentPosition;
    const engine::Vec2 end = path[currentPosition]->position();
    MoveDelayed(i, start, end, singlePathSpeed, i == steps - 1, true);
  }
}

// A hop that waits is a timed call rather than a task of its own: a move
// starts all its hops at once, and a task each cost far more than the wait.
void LudoPawnController::MoveDelayed(int delay, engine::Vec2 from, engine::Vec2 to, float time, bool last,
                                     bool playSound) {
  gameObject().rect().scale = {initScale.x * kMoveEnlargement, initScale.y * kMoveEnlargement, initScale.z};
  if (delay <= 0) {
    hop(from, to, time, last, playSound);
    return;
  }
  const std::uint32_t ticket = nextHopTicket_++;
  waitingHops_.push_back({ticket, from, to, time, last, playSound});
  invoke(kHopCall, static_cast<double>(singlePathSpeed) * delay, [this, ticket] { runWaitingHop(ticket); });
}

void LudoPawnController::runWaitingHop(std::uint32_t ticket) {
  const auto it = std::find_if(waitingHops_.begin(), waitingHops_.end(),
                               [ticket](const WaitingHop& waiting) { return waiting.ticket == ticket; });
  if (it == waitingHops_.end()) return;
  const WaitingHop h = *it;
  waitingHops_.erase(it);
  hop(h.from, h.to, h.time, h.last, h.playSound);
}

void LudoPawnController::dropWaitingHops() {
  cancelInvoke(kHopCall);
  waitingHops_.clear();
}

void LudoPawnController::hop(engine::Vec2 from, engine::Vec2 to, float time, bool last, bool playSound) {
  if (playSound && !sound.empty()) {
    engine::AudioSource* step = sound[currentAudioSource % sound.size()];
    if (step) step->play();
    ++currentAudioSource;
  }
  std::function<void()> onComplete;
  if (last) onComplete = [this] { MoveFinished(); };
  device().tweens().start(
      this, from, to, time, [this](engine::Vec2 value) { UpdatePosition(value); }, std::move(onComplete));
}

// A pawn sent home in the middle of its own move (its seat left) drops the
// hops still to come, so they cannot pull it back onto the board. The board
// sends it home too, unless it is there already (a capture).
void LudoPawnController::GoToInitPosition() {
  if (ludoController) ludoController->sendHome(id());
  dropArrival();
  if (killedPawnSound) killedPawnSound->play();
  gameObject().setAsLastSibling();
  dropWaitingHops();
  device().tweens().cancelAll(this);
  if (LudoPathObjectController* here = square()) here->RemovePawn(this);
  currentPosition = -1;
  isOnBoard = false;
  showJointPicture(false);
  moving_ = true;
  MoveDelayed(0, gameObject().rect().anchoredPosition, initPosition, MoveToStartPositionSpeed, true, false);
  if (LudoPawnController* partner = pawnInJoint) {
    partner->pawnInJoint = nullptr;
    partner->mainInJoint = false;
    partner->GoToInitPosition();
    pawnInJoint = nullptr;
    mainInJoint = false;
  }
}

void LudoPawnController::showAtRest() {
  if (!ludoController || !ludoController->model().hasPawn(id())) return;
  const Board& board = ludoController->model();
  dropWaitingHops();
  device().tweens().cancelAll(this);
  moving_ = false;
  mover_ = nullptr;
  arrival_.reset();
  currentPosition = board.position(id());
  isOnBoard = currentPosition >= 0;
  pawnInJoint = board.inJoint(id()) ? ludoController->pawnView(board.partner(id())) : nullptr;
  mainInJoint = board.leadsJoint(id());
  showJointPicture(pawnInJoint != nullptr);
  resetScale();
  UpdatePosition(currentPosition >= 0 ? path[currentPosition]->position() : initPosition);
}

// Other seats' pawns come first (latest arrival frontmost), the local
// player's last in arrival order, so the local pawns are drawn on top.
void LudoPawnController::RepositionPawns(int otherCount, int position) {
  if (otherCount <= 0 || position < 0 || position >= routeLength()) return;
  const LudoPathObjectController& place = *path[position];
  // A square lists each pawn of the board at most once, so the stack fits in
  // an array of all of them.
  const int n = std::min({otherCount, static_cast<int>(place.pawns.size()), kMaxStack});
  if (n == 0) return;
  const int mine = gameManager().myPlayerIndex;
  int others = 0;
  for (int k = 0; k < n; ++k) others += place.pawns[k]->playerIndex == mine ? 0 : 1;
  std::array<LudoPawnController*, kMaxStack> order;
  int front = others;
  int back = others;
  for (int k = 0; k < n; ++k) {
    LudoPawnController* pawn = place.pawns[k];
    if (pawn->playerIndex == mine) {
      order[back++] = pawn;
    } else {
      order[--front] = pawn;
    }
  }
  const double width = kStackWidth / n;
  const double shrink = 1.05 - 0.05 * n;
  const engine::Vec2 centre = place.position();
  for (int k = 0; k < n; ++k) {
    LudoPawnController* pawn = order[k];
    engine::RectTransform& r = pawn->gameObject().rect();
    r.anchoredPosition = {centre.x + width * k + width * 0.5 - width * 0.5 * n, centre.y};
    r.scale = {pawn->initScale.x * shrink, pawn->initScale.y * shrink, pawn->initScale.z};
    pawn->gameObject().setAsLastSibling();
  }
}

}  // namespace rules

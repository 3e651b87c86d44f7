#include "rules/ludo_game_controller.h"

#include <string>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match/turn_control.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/throw_resolution.h"

namespace rules {

// The device's match record outlives every scene object, so it is looked up once.
match::GameManager& LudoGameController::gameManager() const {
  if (!gameManager_) gameManager_ = &device().singleton<match::GameManager>();
  return *gameManager_;
}

void LudoGameController::Awake() {
  gameManager().miniGame = this;
  unregisterEvents_ = registerEvents();
}

void LudoGameController::Start() { startCoroutine(fitBoard()); }

void LudoGameController::OnDestroy() {
  if (gameManager().miniGame == this) gameManager().miniGame = nullptr;
  if (unregisterEvents_) unregisterEvents_();
  unregisterEvents_ = nullptr;
}

// The board fills the scaler's width, but never gets wider than the camera.
// The match controller is taken now, once every object of the scene exists.
engine::Task LudoGameController::fitBoard() {
  co_await engine::endOfFrame();
  if (gameBoard && gameBoardScaler && gameBoard->rect().size.x > 0) {
    engine::RectTransform& board = gameBoard->rect();
    const double s = gameBoardScaler->rect().size.x / board.size.x;
    board.scale = {s, s, board.scale.z};
    const engine::GameObject* canvas = gameObject().child("Canvas");
    const double width = gameBoardScaler->rect().size.x * (canvas ? canvas->rect().scale.x : 1.0);
    if (width > cameraPixelWidth) {
      const double k = cameraPixelWidth / width;
      board.scale.x *= k;
      board.scale.y *= k;
    }
  }
  gUIController = GameGui ? GameGui->getComponent<match::TurnControl>() : nullptr;
  if (!gUIController) device().log().error("Board: no match controller on GameGui");
}

// Turns

// The local die lives in this controller's scene, so it is looked up once.
GameDiceController* LudoGameController::ownDie() {
  if (!ownDie_ && !dice.empty() && dice[0]) ownDie_ = dice[0]->getComponent<GameDiceController>();
  return ownDie_;
}

void LudoGameController::setMyTurn() {
  SixStepsCount = 0;
  gameManager().diceShot = false;
  if (GameDiceController* own = ownDie()) own->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  SixStepsCount = 0;
  gameManager().diceShot = false;
  if (GameDiceController* own = ownDie()) own->DisableShot();
  Unhighlight();
}

// Every device runs the same bot actions in the same order from the shared
// script; the counter is what keeps them in step.
void LudoGameController::BotTurn(bool first) {
  if (first) SixStepsCount = 0;
  const std::optional<double> delay = nextBotDelay();
  if (!delay) {
    device().log().error("Bot turn without a bot script");
    return;
  }
  invoke("RollDiceWithDelay", *delay, [this] { RollDiceWithDelay(); });
  ++botCounter;
}

// The die value list is indexed with the length of the delay list, as every
// device does; a shorter value list is the script creator's fault and only
// stops this throw.
void LudoGameController::RollDiceWithDelay() {
  const auto& gm = gameManager();
  if (gm.botDelays.empty() || !gm.currentPlayer || !gm.currentPlayer->dice) return;
  const std::size_t entry = (static_cast<std::size_t>(botCounter) + 1) % gm.botDelays.size();
  if (entry >= gm.botDiceValues.size()) {
    device().log().error("Bot script has no die value " + std::to_string(entry));
    return;
  }
  if (auto* die = gm.currentPlayer->dice->getComponent<GameDiceController>())
    die->RollDiceBot(gm.botDiceValues[entry]);
}

std::optional<double> LudoGameController::nextBotDelay() const {
  const auto& delays = gameManager().botDelays;
  if (delays.empty()) return std::nullopt;
  return delays[(static_cast<std::size_t>(botCounter) + 1) % delays.size()];
}

// Resolving a throw

int LudoGameController::currentSeatIndex() const {
  const auto& gm = gameManager();
  const auto& seats = gm.playerObjects;
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (seats[s] == gm.currentPlayer) return static_cast<int>(s);
  }
  return -1;
}

// The board decides; this shows it: the legal pawns light up (never for a
// bot), a piece without an alternative moves at once (the local player's
// raising its move event as a tapped one would), a bot's pick moves after
// the script's delay, and a turn without a move ends a moment later.
void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
  botPawns.clear();
  if (gUIController) gUIController->restartTimer();
  const match::PlayerObject* seat = gameManager().currentPlayer.get();
  const int seatIndex = currentSeatIndex();
  if (!seat || seatIndex < 0 || seatIndex >= model().seatCount()) return;
  steps = value;
  const ThrowResolution r = resolveThrow(model(), seatIndex, value, SixStepsCount, seat->isBot);
  SixStepsCount = r.sixesInARow;
  nextShotPossible = r.anotherThrow;
  if (r.kind == ThrowResolution::Kind::ThirdSix) {
    invoke("sendFinishTurnWithDelay", kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
    return;
  }
  for (const Move& move : r.legal) {
    LudoPawnController* pawn = pawnView({move.seat, move.pawn});
    if (!pawn) continue;
    pawn->Highlight(true);
    botPawns.push_back(pawn);
  }
  LudoPawnController* chosen = pawnView({r.move.seat, r.move.pawn});
  switch (r.kind) {
    case ThrowResolution::Kind::NoPawn:
      if (gUIController) gUIController->PauseTimers();
      invoke("sendFinishTurnWithDelay", kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
      break;
    case ThrowResolution::Kind::OnlyChoice:
      if (seat->isBot) {
        movePawn(chosen, false);
      } else if (chosen) {
        chosen->MakeMove();
      }
      break;
    case ThrowResolution::Kind::BotsChoice:
      movePawn(chosen, true);
      break;
    case ThrowResolution::Kind::PlayersChoice:
    case ThrowResolution::Kind::ThirdSix:
      break;
  }
}

void LudoGameController::throwStarted() {
  nextShotPossible = false;
  if (gUIController) gUIController->PauseTimers();
}

void LudoGameController::Unhighlight() {
  for (const auto* group : {&Pawns1, &Pawns2, &Pawns3, &Pawns4}) {
    for (LudoPawnController* pawn : *group) pawn->Highlight(false);
  }
}

std::vector<LudoPawnController*> LudoGameController::allPawns() const {
  std::vector<LudoPawnController*> pawns;
  pawns.reserve(Pawns1.size() + Pawns2.size() + Pawns3.size() + Pawns4.size());
  for (const auto* group : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
    pawns.insert(pawns.end(), group->begin(), group->end());
  return pawns;
}

void LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
  startCoroutine(movePawnTask(pawn, delay));
}

engine::Task LudoGameController::movePawnTask(LudoPawnController* pawn, bool delay) {
  if (delay) {
    if (const std::optional<double> wait = nextBotDelay()) co_await engine::waitSeconds(*wait);
    ++botCounter;
  }
  if (pawn) pawn->MakeMovePC();
}

void LudoGameController::sendFinishTurnWithDelay() {
  if (gUIController) {
    gUIController->SendFinishTurn();
  } else {
    device().log().error("Board: turn end without a match controller");
  }
}

}  // namespace rules

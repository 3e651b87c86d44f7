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

namespace rules {
namespace {

constexpr int kSix = 6;
constexpr int kSixesEndingTheTurn = 3;
constexpr double kTurnEndDelay = 1.0;

}  // namespace

match::GameManager& LudoGameController::gameManager() const {
  return device().singleton<match::GameManager>();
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

void LudoGameController::setMyTurn() {
  SixStepsCount = 0;
  gameManager().diceShot = false;
  if (GameDiceController* own =
          dice.empty() || !dice[0] ? nullptr : dice[0]->getComponent<GameDiceController>()) {
    own->EnableShot();
  }
}

void LudoGameController::setOpponentTurn() {
  SixStepsCount = 0;
  gameManager().diceShot = false;
  if (GameDiceController* own =
          dice.empty() || !dice[0] ? nullptr : dice[0]->getComponent<GameDiceController>()) {
    own->DisableShot();
  }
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

// A six grants another throw, but the third in a row ends the turn without a
// move. True when the turn ends here.
bool LudoGameController::decideSixes(int value) {
  if (value != kSix) {
    nextShotPossible = false;
    SixStepsCount = 0;
    return false;
  }
  nextShotPossible = true;
  if (++SixStepsCount < kSixesEndingTheTurn) return false;
  nextShotPossible = false;
  invoke("sendFinishTurnWithDelay", kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
  return true;
}

void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
  botPawns.clear();
  restartTimer();
  match::PlayerObject* seat = gameManager().currentPlayer.get();
  if (!seat) return;
  steps = value;
  if (decideSixes(value)) return;

  const ThrowChoice choice = choosePawn(*seat, value);
  switch (choice.kind) {
    case ThrowChoice::Kind::NoPawn:
      pauseTimers();
      invoke("sendFinishTurnWithDelay", kTurnEndDelay, [this] { sendFinishTurnWithDelay(); });
      break;
    case ThrowChoice::Kind::OnlyChoice:
      moveWithoutChoice(choice.pawn, seat->isBot);
      break;
    case ThrowChoice::Kind::BotsChoice:
      movePawn(choice.pawn, true);
      break;
    case ThrowChoice::Kind::PlayersChoice:
      break;
  }
}

// A joint is one piece: when its two pawns are the only legal ones, it is
// moved through the pawn that does not lead it. A bot takes the first pawn,
// in index order, with the highest score.
LudoGameController::ThrowChoice LudoGameController::choosePawn(const match::PlayerObject& seat, int value) {
  botPawns.clear();
  LudoPawnController* last = nullptr;
  for (engine::GameObject* object : seat.pawns) {
    auto* pawn = object ? object->getComponent<LudoPawnController>() : nullptr;
    if (!pawn || !pawn->CheckIfCanMove(value)) continue;
    botPawns.push_back(pawn);
    last = pawn;
  }
  if (botPawns.empty()) return {ThrowChoice::Kind::NoPawn, nullptr};
  if (botPawns.size() == 2 && last->inJoint()) {
    return {ThrowChoice::Kind::OnlyChoice, last->mainInJoint ? last->pawnInJoint : last};
  }
  if (botPawns.size() == 1) return {ThrowChoice::Kind::OnlyChoice, last};
  if (!seat.isBot) return {ThrowChoice::Kind::PlayersChoice, nullptr};
  LudoPawnController* best = botPawns.front();
  int bestScore = best->GetMoveScore(value);
  for (LudoPawnController* pawn : botPawns) {
    const int score = pawn->GetMoveScore(value);
    if (score > bestScore) {
      best = pawn;
      bestScore = score;
    }
  }
  return {ThrowChoice::Kind::BotsChoice, best};
}

// No real choice: the local player's pawn moves without a tap (and raises
// its move event as a tapped one would); a bot's moves without waiting.
void LudoGameController::moveWithoutChoice(LudoPawnController* pawn, bool bot) {
  if (bot) {
    movePawn(pawn, false);
  } else {
    pawn->MakeMove();
  }
}

void LudoGameController::Unhighlight() {
  for (const auto* group : {&Pawns1, &Pawns2, &Pawns3, &Pawns4}) {
    for (LudoPawnController* pawn : *group) pawn->Highlight(false);
  }
}

std::vector<LudoPawnController*> LudoGameController::allPawns() const {
  std::vector<LudoPawnController*> pawns;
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
  pawn->MakeMovePC();
}

void LudoGameController::sendFinishTurnWithDelay() { sendFinishTurn(); }

// The match controller's operations

void LudoGameController::pauseTimers() {
  if (gUIController) gUIController->PauseTimers();
}

void LudoGameController::restartTimer() {
  if (gUIController) gUIController->restartTimer();
}

void LudoGameController::sendFinishTurn() {
  if (gUIController) {
    gUIController->SendFinishTurn();
  } else {
    device().log().error("Board: turn end without a match controller");
  }
}

void LudoGameController::finishedGame() {
  if (gUIController) {
    gUIController->FinishedGame();
  } else {
    device().log().error("Board: finished seat without a match controller");
  }
}

int LudoGameController::currentPlayerIndex() const {
  return gUIController ? gUIController->GetCurrentPlayerIndex() : 0;
}

}  // namespace rules

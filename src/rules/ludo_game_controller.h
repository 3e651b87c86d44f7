#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/task.h"
#include "match/game_enums.h"
#include "match/i_mini_game.h"
#include "rules/board.h"
#include "rules/held_events.h"
#include "services/room_service.h"

namespace engine {
class GameObject;
}
namespace match {
class GameManager;
class PlayerObject;
class TurnControl;
}  // namespace match
namespace services {
struct ServiceHub;
}

namespace rules {

class GameDiceController;
class LudoPathObjectController;
class LudoPawnController;

// The board controller of a running match ("GameSpecific"): owns the plain
// board of the match, resolves every throw of the current seat on it (three
// sixes, the automatic move, the bot's choice) and shows what it decided,
// plays bot turns from the shared script, replays the die and move events
// of the other devices, and fits the board to the screen. It is the board
// the turn cycle drives through GameManager.miniGame.
class LudoGameController : public engine::Component, public match::IMiniGame, public services::RoomListener {
 public:
  // Board layout
  std::vector<engine::GameObject*> dice;  // entry 0 is the local player's die
  engine::GameObject* GameGui = nullptr;  // carries the match controller
  std::vector<LudoPawnController*> Pawns1, Pawns2, Pawns3, Pawns4;
  engine::GameObject* gameBoard = nullptr;
  engine::GameObject* gameBoardScaler = nullptr;
  // Width of the main camera in pixels: the board never gets wider.
  double cameraPixelWidth = 1080;

  // Taken from GameGui at the end of the first frame.
  match::TurnControl* gUIController = nullptr;

  // Throw state
  int steps = 5;
  bool nextShotPossible = false;
  int SixStepsCount = 0;
  int botCounter = 0;
  std::vector<LudoPawnController*> botPawns;

  // Lifecycle: registers as the match's board and for room events when
  // created; fits the board at the end of the first frame; unregisters.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Turns (IMiniGame)
  void setMyTurn() override;
  void setOpponentTurn() override;
  void BotTurn(bool first) override;

  // The plain board
  // Builds the board from the seats of GameManager (their pawns' routes and
  // the mode), every pawn in its yard; done by the match set-up once the
  // seats are known, or else on first use.
  void setUpBoard();
  Board& model();
  // Puts every pawn, square listing, joint picture and home lock where the
  // board says, without animation (after a set-up of a position).
  void showBoard();
  // The pawn of the scene that shows a pawn of the board.
  LudoPawnController* pawnView(PawnId pawn);
  // The die of a seat of the board, nullptr for a seat without one.
  GameDiceController* dieView(int seat);

  // Throws and moves
  // Resolving a throw of the current seat; `player` does not change the result.
  void HighlightPawnsToMove(int player, int steps);
  // A throw starts: the seat throws again only if its next move says so;
  // the clock stops until the throw is resolved.
  void throwStarted();
  // Carries out a move on the board: `steps` becomes the squares walked
  // and `nextShotPossible` what the move grants. The view animates it.
  MoveOutcome applyMove(Move move);
  // Back to the yard on the board (captured, or its seat left); a joint
  // goes home whole. The view animates it.
  void sendHome(PawnId pawn);
  // Told after every move carried out and every pawn sent home, with the
  // board as it now stands; the simulator compares phones by it.
  std::function<void(const Board&)> boardChanged;
  // Removes every highlight of the board.
  void Unhighlight();
  // Moves a bot's pawn, after the script's next delay when `delay` is set.
  void movePawn(LudoPawnController* pawn, bool delay);
  // Ends the turn; only started as a timed call, 1.0 s after the decision.
  void sendFinishTurnWithDelay();
  // The bot's throw with the script's next die value; started by BotTurn.
  void RollDiceWithDelay();

  // Raises this device's board event (a throw or a move) to the other players.
  void sendBoardEvent(match::EnumGame code, const std::string& text);

  // Board events of the other devices: 50 (die) and 51 (move). Applied only
  // when well-formed and naming a seat that belongs to the sending actor,
  // and in the order they arrived. One waits while it cannot be shown yet,
  // and every event after it waits behind it: a move of a pawn still
  // walking here, or a seat's throw while this device still plays the bot
  // turns before that seat's.
  void OnEvent(std::uint8_t code, const services::EventContent& content, int senderActor);
  void onEvent(std::uint8_t code, const services::EventContent& content, int senderActor) override {
    OnEvent(code, content, senderActor);
  }
  // Runs `apply` once the events still waiting have taken effect and
  // `ready()` holds: the match controller's events that touch the board
  // (hand-overs, finishers, leavers) keep their place in line.
  template <class Ready, class Apply>
  void afterHeldEvents(Ready&& ready, Apply&& apply) {
    held_.submit(std::forward<Ready>(ready), std::forward<Apply>(apply));
  }
  // A pawn came to rest or a turn began: the waiting events that can be
  // shown now take effect.
  void releaseHeldEvents() { held_.release(); }
  // Whether this device's turn cycle has come round to `seat`, as far as an
  // event of that (human) seat can tell. Every device plays the bots' turns
  // itself, so it may still be in one that the sender has already played.
  bool turnReached(int seat) const;

  // All pawns of the board, in group order.
  std::vector<LudoPawnController*> allPawns() const;

 private:
  match::GameManager& gameManager() const;
  services::ServiceHub& hub() const;
  engine::Task fitBoard();
  engine::Task movePawnTask(LudoPawnController* pawn, bool delay);
  // The script's next delay (entry botCounter + 1, modulo its length).
  std::optional<double> nextBotDelay() const;
  // The local player's die (entry 0 of dice), taken on first use.
  GameDiceController* ownDie();
  // Seat index of the seat on turn, -1 when there is none.
  int currentSeatIndex() const;
  void onDiceRoll(std::string_view text, int senderActor);
  void onPawnMove(std::string_view text, int senderActor);
  // The seat named by an event, when it exists and belongs to the sender.
  match::PlayerObject* senderSeat(int seat, int senderActor) const;
  // Whether a move of this pawn can be shown now: it and its joint partner,
  // as shown and as the board has it, stand still.
  bool atRest(const LudoPawnController& pawn);
  // Listens to the room's events; returns what stops listening.
  std::function<void()> registerEvents();
  // The name under which an actor is known in the room (its account id);
  // nullptr for an actor not in the current room.
  const std::string* nicknameInRoom(int actor) const;

  std::function<void()> unregisterEvents_;
  mutable match::GameManager* gameManager_ = nullptr;
  mutable services::ServiceHub* hub_ = nullptr;
  HeldEvents held_;
  Board board_;
  std::vector<LudoPathObjectController*> squareViews_;                     // per square of the board
  std::vector<std::array<LudoPawnController*, kPawnsPerSeat>> pawnViews_;  // per seat
  std::vector<GameDiceController*> dieViews_;                              // per seat
  GameDiceController* ownDie_ = nullptr;
};

}  // namespace rules

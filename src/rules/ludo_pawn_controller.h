#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/task.h"
#include "engine/vec.h"
#include "rules/move_outcome.h"

namespace engine {
class AudioSource;
class Button;
class GameObject;
}  // namespace engine
namespace match {
class GameManager;
class PlayerObject;
}  // namespace match

namespace rules {

class GameDiceController;
class LudoGameController;
class LudoPathObjectController;

// One pawn as the player sees it: its route over the scene's squares, where
// it stands, its pictures, and its animated moves. The rules are the
// board's (rules::Board, owned by the board controller): the pawn asks it
// whether a move is legal and what it scores, has it carry out a move, and
// then shows what the move did — the hops, the arrival's captures, joints
// and splits, the home lock opening, the finish — and on the deciding
// device hands the turn on or offers another throw. Questions to the board
// live in ludo_pawn_rules.cpp, the move and its animation in
// ludo_pawn_movement.cpp, the arrival in ludo_pawn_arrival.cpp.
class LudoPawnController : public engine::Component {
 public:
  // Board layout
  std::vector<LudoPathObjectController*> path;  // entry 0 the start square, last the finish
  int index = 0;                                // 0..3 within its seat
  engine::GameObject* pawnTop = nullptr;
  engine::GameObject* pawnTopMultiple = nullptr;
  engine::GameObject* highlight = nullptr;
  engine::GameObject* dice = nullptr;
  std::vector<engine::AudioSource*> sound;  // step sounds, played in turn
  engine::AudioSource* killedPawnSound = nullptr;
  engine::AudioSource* inHomeSound = nullptr;
  float singlePathSpeed = 0.13f;
  float MoveToStartPositionSpeed = 0.25f;

  // State as shown: the board's, except while a move is animated. The
  // position is the destination from the start of a move; the square
  // listing, the joint and a capture change when the move arrives.
  int currentPosition = -1;  // index into path; -1 in the yard
  bool isOnBoard = false;
  int playerIndex = 0;  // owner's seat index
  LudoPawnController* pawnInJoint = nullptr;
  bool mainInJoint = false;
  bool canMakeJoint = false;  // this match's mode makes joints (Master)
  bool myTurn = false;
  int currentAudioSource = 0;

  // Taken at start
  engine::Vec2 initPosition;
  engine::Vec3 initScale;
  engine::RectTransform* rect = nullptr;
  engine::Button* button = nullptr;
  GameDiceController* diceController = nullptr;
  LudoGameController* ludoController = nullptr;

  void Start() override;

  // Place and pictures
  void setPlayerIndex(int seat) { playerIndex = seat; }
  void UpdatePosition(engine::Vec2 position);
  void resetScale();
  bool inJoint() const { return pawnInJoint != nullptr; }
  int routeLength() const { return static_cast<int>(path.size()); }
  // The square the pawn stands on, or nullptr in the yard.
  LudoPathObjectController* square() const;

  // Questions to the board (ludo_pawn_rules.cpp)
  // Whether the pawn may move with this die value; highlights it when so.
  bool CheckIfCanMove(int steps);
  // How much a bot likes this (legal) move; higher is better.
  int GetMoveScore(int steps) const;
  // This pawn on the board.
  PawnId id() const { return {playerIndex, index}; }

  // Moving (ludo_pawn_movement.cpp)
  // The local player's move with the board's die value: raises the move event first.
  void MakeMove();
  // A move replayed from another device or made by a bot.
  void MakeMovePC();
  void GoToStartPosition();
  void MoveBySteps(int steps);
  // One timed hop: enlarge, wait delay × singlePathSpeed, play a step sound,
  // tween from → to over `time`; the last hop's end is the arrival.
  void MoveDelayed(int delay, engine::Vec2 from, engine::Vec2 to, float time, bool last, bool playSound);
  // Back to the yard (captured, or its seat left); a joint goes home whole,
  // on the board too.
  void GoToInitPosition();
  // Lays out the first otherCount pawns of path entry currentPosition side by side.
  void RepositionPawns(int otherCount, int currentPosition);
  // Shows the highlight and makes the pawn tappable (never for a bot seat).
  void Highlight(bool active);
  // True from the start of a move to its arrival.
  bool isMoving() const { return moving_; }
  // Stands at rest where the board has it: position, joint and picture,
  // yard place or square; square listings are the board controller's.
  void showAtRest();

  // Arrival (ludo_pawn_arrival.cpp)
  // The end of a hop sequence; the move arrives when all its pawns have,
  // and the events held up by the pawn's walk follow.
  void MoveFinished();
  // Waits the turn-end delay, then ends the turn.
  void CheckTurnDelay();

 private:
  match::GameManager& gameManager() const;
  match::PlayerObject* seat() const;
  match::PlayerObject* currentSeat() const;
  bool currentSeatIsBot() const;
  bool ownSeatIsBot() const;
  void showJointPicture(bool joint);
  // The pawn has landed: the move arrives if all its pawns have.
  void land();
  void startMove();
  void sendMoveEvent() const;
  static constexpr const char* kHopCall = "MoveDelayed";
  // The hop of MoveDelayed once its wait is over: the step sound and the tween.
  void hop(engine::Vec2 from, engine::Vec2 to, float time, bool last, bool playSound);
  // A hop waiting for its moment. Its timed call carries only the ticket,
  // which std::function holds without allocating.
  struct WaitingHop {
    std::uint32_t ticket;
    engine::Vec2 from;
    engine::Vec2 to;
    float time;
    bool last;
    bool playSound;
  };
  void runWaitingHop(std::uint32_t ticket);
  // Cancels the hops still waiting.
  void dropWaitingHops();
  // Arrival steps, shown once for the whole moving piece.
  void arrive(const MoveOutcome& move);
  void showJoints(const MoveOutcome& move);
  void showCaptures(const MoveOutcome& move);
  bool countFinishedPawns(const MoveOutcome& move);
  void endOfMove(const MoveOutcome& move);
  // A pawn sent home while its move is animated: the move's captures are
  // shown at once, the rest of its arrival is dropped.
  void dropArrival();

  bool moving_ = false;
  // The move this pawn animates until it arrives: its own (mover_ == this)
  // or its joint partner's, which keeps the outcome.
  LudoPawnController* mover_ = nullptr;
  std::optional<MoveOutcome> arrival_;
  // The order the moving pawns join the destination: the joint's leader first.
  std::vector<LudoPawnController*> arrivalOrder_;
  std::vector<WaitingHop> waitingHops_;  // in the order they were started
  std::uint32_t nextHopTicket_ = 0;
  mutable match::GameManager* gameManager_ = nullptr;
};

}  // namespace rules

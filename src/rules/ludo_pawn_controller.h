#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/task.h"
#include "engine/vec.h"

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

// One pawn: its route over the board's squares, where it stands on it, and
// every rule of moving it — which moves are legal, how good a move is for a
// bot, the animated move, and what its arrival does (joints, captures, the
// home lock, finishing, extra throws). Legality and score live in
// ludo_pawn_rules.cpp, the move and its animation in ludo_pawn_movement.cpp,
// the arrival in ludo_pawn_arrival.cpp.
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

  // State
  int currentPosition = -1;  // index into path; -1 in the yard
  bool isOnBoard = false;
  int playerIndex = 0;  // owner's seat index
  LudoPawnController* pawnInJoint = nullptr;
  bool mainInJoint = false;
  bool canMakeJoint = false;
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

  // Model
  void setPlayerIndex(int seat) { playerIndex = seat; }
  void UpdatePosition(engine::Vec2 position);
  void resetScale();
  bool inJoint() const { return pawnInJoint != nullptr; }
  int routeLength() const { return static_cast<int>(path.size()); }
  bool isFinished() const { return currentPosition == routeLength() - 1; }
  // The square the pawn stands on, or nullptr in the yard.
  LudoPathObjectController* square() const;

  // Legality and score (ludo_pawn_rules.cpp)
  // Whether the pawn may move with this die value; highlights it when so.
  bool CheckIfCanMove(int steps);
  // The same rule without touching the pawn.
  bool isLegalMove(int steps) const;
  // How much a bot likes this (legal) move; higher is better.
  int GetMoveScore(int steps) const;
  // A received move fits the route: the die value is 1..6 and the move ends
  // on the route (a finished pawn does not move).
  bool fitsRoute(int steps) const;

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
  // Back to the yard (captured, or its seat left); a joint goes home whole.
  void GoToInitPosition();
  // Lays out the first otherCount pawns of path entry currentPosition side by side.
  void RepositionPawns(int otherCount, int currentPosition);
  // Shows the highlight and makes the pawn tappable (never for a bot seat).
  void Highlight(bool active);
  // True from the start of a move to its arrival.
  bool isMoving() const { return moving_; }

  // Arrival (ludo_pawn_arrival.cpp)
  void MoveFinished();
  // Waits 1.0 s, then ends the turn.
  void CheckTurnDelay();

 private:
  match::GameManager& gameManager() const;
  match::PlayerObject* seat() const;
  match::PlayerObject* currentSeat() const;
  bool currentSeatIsBot() const;
  bool ownSeatIsBot() const;
  void showJointPicture(bool joint);
  void startMove();
  void sendMoveEvent() const;
  engine::Task moveDelayedTask(int delay, engine::Vec2 from, engine::Vec2 to, float time, bool last,
                               bool playSound);
  // Arrival steps: true when the arrival's work stops there.
  void arrive();
  bool splitJointOnSafeSquare();
  void captureOrJoin(LudoPathObjectController& square);
  bool countFinishedPawn();
  void endOfMove();

  bool moving_ = false;
  // A joint's non-leading pawn that arrived before its leader waits for it,
  // so that the pair's arrival always runs leader first.
  bool arrivalWaiting_ = false;
};

}  // namespace rules

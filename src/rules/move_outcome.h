#pragma once

#include "rules/move.h"

namespace rules {

// What one applied move did, in the order the view shows it: the moving
// piece walks from `from` to `to` (a joint's two pawns together), then its
// arrival captures, joins or splits, and the seat throws again or not.
struct MoveOutcome {
  Move move{};
  // The joint partner that walked along; pawn -1 when the pawn moved alone.
  PawnId partner{0, -1};
  int from = -1;  // route entry left; -1 for the yard
  int to = 0;     // route entry reached
  // Squares walked: the die value, half of it for a joint, 0 when entering
  // from the yard (the six is used up by entering).
  int squares = 0;
  // Other seats' pawns sent back to their yards, latest arrival first; a
  // captured joint lists both its pawns.
  PawnList captured;
  // The seat's first capture: from now on it may enter its home stretch.
  bool opensHome = false;
  // The mover arrived on an own pawn and formed a joint with it; it leads.
  bool jointFormed = false;
  PawnId joinedWith{0, -1};
  // The moving joint came apart: on a safe square, or at the finish.
  bool jointSplit = false;
  // Pawns that reached the finish with this move: 1, 2 for a joint, or 0.
  int finishedPawns = 0;
  // The seat has brought home all it needs and has finished the game.
  bool seatFinished = false;
  // The seat throws again: a six, a capture or a finished pawn, unless the
  // seat has just finished the game.
  bool anotherThrow = false;

  bool hasPartner() const { return partner.pawn >= 0; }
};

inline constexpr int kSix = 6;

// Whether a seat throws again after its throw: after a six, a capture or a
// finished pawn, but never once it has finished the game. The one place
// that decides it.
inline bool throwsAgain(int value, bool captured, int finishedPawns, bool seatFinished) {
  return !seatFinished && (value == kSix || captured || finishedPawns > 0);
}

}  // namespace rules

#pragma once

#include "rules/move.h"

namespace rules {

class Board;

// How much a bot likes a move: the first rule that applies, in this order,
// gives the score.
struct MoveScores {
  static constexpr int kLeaveYard = 300;      // a yard pawn with a six
  static constexpr int kStayInYard = 0;       // a yard pawn with any other value
  static constexpr int kQuickHomeOpen = 500;  // Quick, once the seat may enter home: any board pawn
  static constexpr int kFinish = 1000;        // the move ends exactly on the finish
  static constexpr int kOntoSafety = 400;     // from an unsafe square onto a safe one
  static constexpr int kOntoOwnPawn = 700;    // a pawn of the same seat stands there
  static constexpr int kOntoOtherSeat = 500;  // a pawn of another seat stands there
  static constexpr int kLeaveSafety = -100;   // the pawn stands on a safe square
  static constexpr int kOtherMove = 0;
};

// The score of a legal move; a joint is scored by the squares it walks.
int moveScore(const Board& board, Move move);

// The bot's pick among legal moves (not empty): the first, in pawn index
// order, with the highest score.
Move botChoice(const Board& board, const MoveList& legal);

}  // namespace rules

/*
 * Picks a bot's move by scoring each legal move on its own against the current board, without
 * carrying it out or looking at replies.
 */
#include "rules/bot_choice.h"

#include <cassert>

#include "rules/board.h"

namespace rules {

// A destination holding pawns of both kinds counts as joining an own pawn,
// not as a capture. The finish scores before anything stands there.
int moveScore(const Board& board, Move move) {
  const PawnId pawn{move.seat, move.pawn};
  const int p = board.position(pawn);
  if (p < 0) return move.value == kSix ? MoveScores::kLeaveYard : MoveScores::kStayInYard;
  if (board.mode() == match::MyGameMode::Quick && board.canEnterHome(move.seat))
    return MoveScores::kQuickHomeOpen;

  const int destination = p + board.squaresFor(pawn, move.value);
  if (destination == board.finishEntry(move.seat)) return MoveScores::kFinish;
  // A joint with a value of 1 walks 1 / 2 = 0 squares; without this exit it would find itself on
  // the destination and score as joining an own pawn. Destinations past the finish leave here too,
  // before they could index beyond the route.
  if (destination <= p || destination > board.finishEntry(move.seat)) return MoveScores::kOtherMove;

  const bool safeHere = board.isSafe(board.routeSquare(move.seat, p));
  const int there = board.routeSquare(move.seat, destination);
  if (!safeHere && board.isSafe(there)) return MoveScores::kOntoSafety;
  bool ownThere = false;
  bool otherThere = false;
  for (const PawnId standing : board.pawnsOn(there))
    (standing.seat == move.seat ? ownThere : otherThere) = true;
  if (ownThere) return MoveScores::kOntoOwnPawn;
  if (otherThere) return MoveScores::kOntoOtherSeat;
  if (safeHere) return MoveScores::kLeaveSafety;
  return MoveScores::kOtherMove;
}

Move botChoice(const Board& board, const MoveList& legal) {
  assert(!legal.empty());
  Move best = legal[0];
  int bestScore = moveScore(board, best);
  for (std::size_t i = 1; i < legal.size(); ++i) {
    const int score = moveScore(board, legal[i]);
    // Strictly greater keeps the earlier move on a tie: scores 400, 700, 700 pick the second.
    // Starting from the first move's score lets a lone -100 win.
    if (score > bestScore) {
      best = legal[i];
      bestScore = score;
    }
  }
  return best;
}

}  // namespace rules

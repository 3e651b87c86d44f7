/*
 * Sorts one throw into a kind by testing cases in order, from the third six down to an open
 * choice, and returns at the first that fits. The board is only read, so making the move is left
 * to the caller.
 */
#include "rules/throw_resolution.h"

#include "rules/board.h"
#include "rules/bot_choice.h"
#include "rules/move_outcome.h"

namespace rules {

ThrowResolution resolveThrow(const Board& board, int seat, int value, int sixesBefore, bool bot) {
  ThrowResolution r;
  r.sixesInARow = value == kSix ? sixesBefore + 1 : 0;
  if (r.sixesInARow >= kSixesEndingTheTurn) {
    r.kind = ThrowResolution::Kind::ThirdSix;
    return r;
  }
  r.anotherThrow = throwsAgain(value, false, 0, false);
  r.legal = board.legalMoves(seat, value);
  if (r.legal.empty()) {
    r.kind = ThrowResolution::Kind::NoPawn;
    return r;
  }
  const Move last = r.legal.back();
  const PawnId lastPawn{seat, last.pawn};
  if (r.legal.size() == 2 && board.inJoint(lastPawn)) {
    r.kind = ThrowResolution::Kind::OnlyChoice;
    // The list is in pawn index order, so last may be either pawn: with 1 and 3 joined and 3
    // leading, pawn 1 moves.
    r.move = board.leadsJoint(lastPawn) ? Move{seat, board.partner(lastPawn).pawn, value} : last;
    return r;
  }
  if (r.legal.size() == 1) {
    r.kind = ThrowResolution::Kind::OnlyChoice;
    r.move = last;
    return r;
  }
  if (!bot) {
    r.kind = ThrowResolution::Kind::PlayersChoice;
    return r;
  }
  r.kind = ThrowResolution::Kind::BotsChoice;
  r.move = botChoice(board, r.legal);
  return r;
}

}  // namespace rules

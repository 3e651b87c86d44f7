#pragma once

#include "rules/move.h"

namespace rules {

class Board;

// The third six in a row ends the turn without a move.
inline constexpr int kSixesEndingTheTurn = 3;
// Seconds between a decision that ends a turn and the turn's end, so that
// the player sees the last throw or move.
inline constexpr double kTurnEndDelay = 1.0;

// What one throw of the seat on turn leaves it.
struct ThrowResolution {
  enum class Kind {
    ThirdSix,       // the turn ends, nothing moves
    NoPawn,         // no legal move: the turn ends
    OnlyChoice,     // one piece may move: it moves by itself
    BotsChoice,     // a bot picks among several
    PlayersChoice,  // the local player taps one of the legal pawns
  };
  Kind kind = Kind::NoPawn;
  MoveList legal;             // every legal move (empty after a third six)
  Move move{};                // the move to make, for OnlyChoice and BotsChoice
  int sixesInARow = 0;        // counting this throw
  bool anotherThrow = false;  // the throw alone grants another: a six, but not the third
};

// Resolves a throw of `value` by `seat`, which has thrown `sixesBefore`
// sixes in a row this turn. A joint is one piece: when its two pawns are
// the only legal ones it moves through the pawn that does not lead it.
ThrowResolution resolveThrow(const Board& board, int seat, int value, int sixesBefore, bool bot);

}  // namespace rules

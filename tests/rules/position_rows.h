#pragma once

#include <vector>

#include "match/game_enums.h"
#include "rules/board.h"
#include "rules/board_layout.h"
#include "rules/board_shape.h"

namespace rules_test {

using match::MyGameMode;

// A pawn standing on a route entry of its own seat, or (onTrack) on a
// common track square given by its track index.
struct Placed {
  int seat;
  int pawn;
  int at;
  bool onTrack = false;
};

// Two pawns of a seat standing together as a joint; `leader` arrived second.
struct Joint {
  int seat;
  int first;
  int leader;
};

// A board position for a table row: pawns, joints, and the seats that have
// already captured.
struct Position {
  std::vector<Placed> pawns = {};
  std::vector<Joint> joints = {};
  std::vector<int> captured = {};
};

// Route entry of a seat playing from screen position `position` that lies
// on common track square `track`.
inline int trackEntry(int position, int track) {
  const int start = rules::BoardLayout::startTrack(position);
  return (track - start + rules::BoardLayout::kTrackSquares) % rules::BoardLayout::kTrackSquares;
}

// The plain board of four seats, seat s playing from screen position s, in
// a position; the home lock is on in the modes that have it.
inline rules::Board modelBoard(match::MyGameMode mode, const Position& position = {}) {
  rules::Board board(mode, mode != match::MyGameMode::Classic, rules::BoardShape::standard({0, 1, 2, 3}));
  for (const Placed& p : position.pawns)
    board.place({p.seat, p.pawn}, p.onTrack ? trackEntry(p.seat, p.at) : p.at);
  for (const Joint& j : position.joints) board.join({j.seat, j.first}, {j.seat, j.leader});
  for (int seat : position.captured) board.openHome(seat);
  return board;
}

}  // namespace rules_test

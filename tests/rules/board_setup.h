#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_fixture.h"

namespace rules_test {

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

inline void setUp(BoardFixture& board, const Position& position) {
  for (const Placed& p : position.pawns) {
    const int entry = p.onTrack ? board.entryAt(p.seat, p.at) : p.at;
    EXPECT_TRUE(!p.onTrack || entry <= 50) << "track " << p.at << " is not on seat " << p.seat << "'s route";
    board.place(p.seat, p.pawn, entry);
  }
  for (const Joint& j : position.joints) board.makeJoint(j.seat, j.first, j.leader);
  for (int seat : position.captured) {
    board.gm().playerObjects[seat]->canEnterHome = true;
    board.gm().playerObjects[seat]->homeLockObjects->setActive(false);
  }
}

}  // namespace rules_test

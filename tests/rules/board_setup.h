/*
 * Puts a scene board into a described position: pawns are placed first, then joined, and last the
 * home stretch is opened for seats that have captured.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_fixture.h"
#include "rules/position_rows.h"

namespace rules_test {

inline void setUp(BoardFixture& board, const Position& position) {
  for (const Placed& p : position.pawns) {
    const int entry = p.onTrack ? board.entryAt(p.seat, p.at) : p.at;
    // Entries above 50 are home squares, so a larger result means the route misses that track
    // square.
    EXPECT_TRUE(!p.onTrack || entry <= 50) << "track " << p.at << " is not on seat " << p.seat << "'s route";
    board.place(p.seat, p.pawn, entry);
  }
  for (const Joint& j : position.joints) board.makeJoint(j.seat, j.first, j.leader);
  for (int seat : position.captured) board.openHome(seat);
}

}  // namespace rules_test

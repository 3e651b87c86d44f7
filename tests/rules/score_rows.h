/*
 * Supplies a fixed table of single moves by seat 0, each with the score a bot is expected to give
 * it. A row sets up its own board position and names the pawn, the die value and the answer, so it
 * can be checked without the others. Rows in which two rules apply at once settle which of them
 * wins. The table is built on first use and handed out by reference afterwards.
 */
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "match/game_enums.h"
#include "rules/position_rows.h"

namespace rules_test {

// How a bot scores a move: one row per rule, answers worked out from the
// rules.

// Safe squares of seat 0's route: entries 0, 8, 13, 21, 26, 34, 39, 47.
struct ScoreRow {
  const char* name;
  MyGameMode mode;
  Position position;
  int pawn;  // of seat 0, the seat on turn
  int die;
  int score;
};

// The finish is entry 56: a pawn reaches it from 50 with a 6, a joint from 54 with a 4, because a
// joint moves half the value. In modes with the home lock a finishing row lists seat 0 as having
// captured, which opens its home.
inline const std::vector<ScoreRow>& scoreRows() {
  static const std::vector<ScoreRow> rows = {
      {"leaving the yard with a six", MyGameMode::Classic, {}, 0, 6, 300},
      {"yard pawn with another value", MyGameMode::Classic, {}, 0, 3, 0},
      {"Quick after a capture: any board pawn", MyGameMode::Quick, {{{0, 0, 10}}, {}, {0}}, 0, 3, 500},
      {"Quick after a capture comes before finishing", MyGameMode::Quick, {{{0, 0, 50}}, {}, {0}}, 0, 6, 500},
      {"Quick after a capture: a yard pawn still scores the six",
       MyGameMode::Quick,
       {{}, {}, {0}},
       0,
       6,
       300},
      {"Quick before a capture: an ordinary move", MyGameMode::Quick, {{{0, 0, 10}}}, 0, 1, 0},
      {"exact throw to the finish", MyGameMode::Classic, {{{0, 0, 50}}}, 0, 6, 1000},
      {"a joint to the finish by half its value",
       MyGameMode::Master,
       {{{0, 0, 54}, {0, 1, 54}}, {{0, 0, 1}}, {0}},
       0,
       4,
       1000},
      {"from an unsafe square onto a star", MyGameMode::Classic, {{{0, 0, 5}}}, 0, 3, 400},
      {"onto a safe square holding an own pawn: safety first",
       MyGameMode::Classic,
       {{{0, 0, 5}, {0, 1, 8}}},
       0,
       3,
       400},
      {"onto an own pawn", MyGameMode::Classic, {{{0, 0, 10}, {0, 1, 12}}}, 0, 2, 700},
      {"onto an own pawn and another seat's: joining first",
       MyGameMode::Classic,
       {{{0, 0, 15}, {0, 1, 17}, {1, 0, 17, true}}},
       0,
       2,
       700},
      {"onto another seat's pawn", MyGameMode::Classic, {{{0, 0, 15}, {1, 0, 17, true}}}, 0, 2, 500},
      {"onto another seat's pair",
       MyGameMode::Classic,
       {{{0, 0, 15}, {1, 0, 17, true}, {1, 1, 17, true}}},
       0,
       2,
       500},
      {"leaving a safe square", MyGameMode::Classic, {{{0, 0, 8}}}, 0, 2, -100},
      {"from a safe square onto another safe square", MyGameMode::Classic, {{{0, 0, 8}}}, 0, 5, -100},
      {"from the start square", MyGameMode::Classic, {{{0, 0, 0}}}, 0, 3, -100},
      {"an ordinary move", MyGameMode::Classic, {{{0, 0, 10}}}, 0, 2, 0},
      {"an ordinary move of a joint by half",
       MyGameMode::Master,
       {{{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}},
       1,
       2,
       0},
      {"a joint by half onto a star", MyGameMode::Master, {{{0, 0, 5}, {0, 1, 5}}, {{0, 0, 1}}}, 1, 6, 400},
  };
  return rows;
}

// gtest finds this overload by argument-dependent lookup and shows a row by its name instead of
// dumping its bytes.
inline void PrintTo(const ScoreRow& row, std::ostream* out) { *out << row.name; }

}  // namespace rules_test

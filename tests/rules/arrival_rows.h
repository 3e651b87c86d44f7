/*
 * Holds tables of single moves with their expected outcome, as plain data for tests to go through.
 * A row pairs a game mode, a starting position, a pawn and a die value with where pawns end, who
 * throws next, and the state of the moved pawn's joint and seat. The second table is kept for
 * arrivals on the finish in Master mode. Rows are filled by position, so the order of the fields
 * in ArrivalRow matters to every row.
 */
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "match/game_enums.h"
#include "rules/position_rows.h"

namespace rules_test {

// What a move's arrival does: one row per case, answers worked out from
// the rules.

// Where a pawn must stand after the move: its own route entry, -1 for the yard.
struct Expect {
  int seat;
  int pawn;
  // Counted from the pawn's own start, so two seats give one square different numbers: the square
  // at entry 15 for seat 0 is entry 2 for seat 1, whose start lies 13 squares further on.
  int entry;
};

// SeatFinished outranks ExtraThrow: a fourth pawn that goes from 50 to 56 with a six ends as
// SeatFinished, though a six or a finish otherwise grants a throw.
enum class Then { ExtraThrow, TurnEnds, SeatFinished };

// The local player (seat 0) moves one pawn; the die value decides, as the
// throw's resolution would, whether a six already grants another throw.
struct ArrivalRow {
  const char* name;
  MyGameMode mode;
  Position position;
  int pawn;
  // A single pawn walks the full value, 12 to 15 with a 3, while a joint walks half, 14 to 16 with
  // a 4. A yard pawn that enters with a six stops on entry 0.
  int die;
  // Names the pawns the row checks and need not be complete: the fourth-pawn rows leave out the
  // three already finished.
  std::vector<Expect> after;
  Then then;
  // Becomes true by a capture, in Classic too, or stays true when the starting position had it so.
  // Classic pawns finish with it false.
  bool canEnterHome = false;
  // Pawn index within the same seat; nullopt means the moved pawn must be in no joint, as after a
  // joint splits on a safe square.
  std::optional<int> jointPartner = std::nullopt;  // of the moved pawn, after the move
  // Total for the moving seat, pawns that finished earlier included.
  int finishedPawns = 0;
};

// The list is built on the first call and lives until the program ends, so references to its rows
// stay valid.
inline const std::vector<ArrivalRow>& arrivalRows() {
  static const std::vector<ArrivalRow> rows = {
      {"Classic: a single opponent is captured",
       MyGameMode::Classic,
       {{{0, 0, 12}, {1, 0, 15, true}}},
       0,
       3,
       {{0, 0, 15}, {1, 0, -1}},
       Then::ExtraThrow,
       true},
      {"Classic: a pair of one opponent stays and shares the square",
       MyGameMode::Classic,
       {{{0, 0, 12}, {1, 0, 15, true}, {1, 1, 15, true}}},
       0,
       3,
       {{0, 0, 15}, {1, 0, 2}, {1, 1, 2}},
       Then::TurnEnds},
      {"Quick: a pair of one opponent stays",
       MyGameMode::Quick,
       {{{0, 0, 12}, {1, 0, 15, true}, {1, 1, 15, true}}},
       0,
       3,
       {{0, 0, 15}, {1, 0, 2}, {1, 1, 2}},
       Then::TurnEnds},
      {"Master: a single opponent is captured and the lock opens",
       MyGameMode::Master,
       {{{0, 0, 12}, {1, 0, 15, true}}},
       0,
       3,
       {{0, 0, 15}, {1, 0, -1}},
       Then::ExtraThrow,
       true},
      {"a star never captures",
       MyGameMode::Classic,
       {{{0, 0, 18}, {1, 0, 21, true}}},
       0,
       3,
       {{0, 0, 21}, {1, 0, 8}},
       Then::TurnEnds},
      {"another seat's start square never captures",
       MyGameMode::Master,
       {{{0, 0, 10}, {1, 0, 13, true}}},
       0,
       3,
       {{0, 0, 13}, {1, 0, 0}},
       Then::TurnEnds},
      {"Master: landing on an own pawn forms a joint",
       MyGameMode::Master,
       {{{0, 0, 17}, {0, 1, 20}}},
       0,
       3,
       {{0, 0, 20}, {0, 1, 20}},
       Then::TurnEnds,
       false,
       1},
      {"Master: no joint on a safe square",
       MyGameMode::Master,
       {{{0, 0, 18}, {0, 1, 21}}},
       0,
       3,
       {{0, 0, 21}, {0, 1, 21}},
       Then::TurnEnds},
      {"Classic: own pawns never join",
       MyGameMode::Classic,
       {{{0, 0, 17}, {0, 1, 20}}},
       0,
       3,
       {{0, 0, 20}, {0, 1, 20}},
       Then::TurnEnds},
      {"Master: a joint moves half and captures a single",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {1, 0, 16, true}}, {{0, 0, 1}}},
       1,
       4,
       {{0, 0, 16}, {0, 1, 16}, {1, 0, -1}},
       Then::ExtraThrow,
       true,
       0},
      {"Master: a joint takes a joint, which goes home whole",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {1, 0, 16, true}, {1, 1, 16, true}}, {{0, 0, 1}, {1, 0, 1}}},
       1,
       4,
       {{0, 0, 16}, {0, 1, 16}, {1, 0, -1}, {1, 1, -1}},
       Then::ExtraThrow,
       true,
       0},
      {"Master: a joint splits on a safe square",
       MyGameMode::Master,
       {{{0, 0, 19}, {0, 1, 19}}, {{0, 0, 1}}},
       1,
       4,
       {{0, 0, 21}, {0, 1, 21}},
       Then::TurnEnds},
      {"Master: a joint moved through its other pawn splits the same",
       MyGameMode::Master,
       {{{0, 0, 19}, {0, 1, 19}}, {{0, 0, 1}}},
       0,
       4,
       {{0, 0, 21}, {0, 1, 21}},
       Then::TurnEnds},
      {"a six grants another throw",
       MyGameMode::Classic,
       {{{0, 0, 10}}},
       0,
       6,
       {{0, 0, 16}},
       Then::ExtraThrow},
      {"entering with a six stops on the start square",
       MyGameMode::Classic,
       {},
       0,
       6,
       {{0, 0, 0}},
       Then::ExtraThrow},
      {"finishing grants another throw",
       MyGameMode::Classic,
       {{{0, 0, 55}}},
       0,
       1,
       {{0, 0, 56}},
       Then::ExtraThrow,
       false,
       std::nullopt,
       1},
      {"Quick: the first pawn home finishes the seat",
       MyGameMode::Quick,
       {{{0, 0, 55}}, {}, {0}},
       0,
       1,
       {{0, 0, 56}},
       Then::SeatFinished,
       true,
       std::nullopt,
       1},
      {"the fourth pawn home finishes the seat",
       MyGameMode::Classic,
       {{{0, 1, 56}, {0, 2, 56}, {0, 3, 56}, {0, 0, 55}}},
       0,
       1,
       {{0, 0, 56}},
       Then::SeatFinished,
       false,
       std::nullopt,
       4},
  };
  return rows;
}

// Arrivals on the finish, which is no square of play: nothing joins there,
// and a joint that finishes comes apart, counting as two finished pawns.
inline const std::vector<ArrivalRow>& finishArrivalRows() {
  // The finish is entry 56. The joint at 55 needs a 2 for its one step, and both its pawns count,
  // hence finishedPawns 2.
  static const std::vector<ArrivalRow> rows = {
      {"Master: a joint reaching the finish brings both pawns home and comes apart",
       MyGameMode::Master,
       {{{0, 0, 55}, {0, 1, 55}}, {{0, 0, 1}}, {0}},
       1,
       2,
       {{0, 0, 56}, {0, 1, 56}},
       Then::ExtraThrow,
       true,
       std::nullopt,
       2},
      {"Master: a pawn finishing beside a finished pawn forms no joint",
       MyGameMode::Master,
       {{{0, 1, 56}, {0, 0, 53}}, {}, {0}},
       0,
       3,
       {{0, 0, 56}, {0, 1, 56}},
       Then::ExtraThrow,
       true,
       std::nullopt,
       2},
      {"Master: the fourth pawn finishes beside three finished pawns",
       MyGameMode::Master,
       {{{0, 1, 56}, {0, 2, 56}, {0, 3, 56}, {0, 0, 50}}, {}, {0}},
       0,
       6,
       {{0, 0, 56}},
       Then::SeatFinished,
       true,
       std::nullopt,
       4},
  };
  return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArrivalRow.
inline void PrintTo(const ArrivalRow& row, std::ostream* out) { *out << row.name; }

}  // namespace rules_test

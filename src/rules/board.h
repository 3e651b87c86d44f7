#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/game_enums.h"
#include "rules/board_shape.h"
#include "rules/move.h"
#include "rules/move_outcome.h"

namespace rules {

// The board of a match as plain values: where every pawn of every seat
// stands on its route, which pawns form joints, which pawns each square
// holds in order of arrival, and each seat's flags. It decides which moves
// are legal and what a move does; the scene's components only show it.
//
// Route entries run from 0 (the start square) to L-1 (the finish); -1 is
// the yard. The last six entries are the home stretch. The finish is no
// square of play: nothing joins, blocks or is captured there.
class Board {
 public:
  // Routes are at most this long, so that a route's blockades fit one mask.
  static constexpr int kMaxRouteLength = 64;

  // A board without seats.
  Board() = default;
  // All pawns in their yards; `homeLock` keeps every seat out of its home
  // stretch until its first capture.
  Board(match::MyGameMode mode, bool homeLock, BoardShape shape);

  // Set-up of a position (match start, tests): no rules are applied.
  // Puts a pawn at rest on a route entry (-1: the yard), out of any joint.
  void place(PawnId pawn, int entry);
  // Two pawns of one seat on one square become a joint led by `leader`.
  void join(PawnId first, PawnId leader);
  // The seat has captured before: it may enter its home stretch.
  void openHome(int seat);

  // The position
  match::MyGameMode mode() const { return mode_; }
  bool makesJoints() const { return mode_ == match::MyGameMode::Master; }
  bool hasHomeLock() const { return homeLock_; }
  int seatCount() const { return static_cast<int>(seats_.size()); }
  bool hasPawn(PawnId pawn) const;
  int routeLength(int seat) const { return static_cast<int>(shape_.routes[seat].size()); }
  int finishEntry(int seat) const { return routeLength(seat) - 1; }
  int position(PawnId pawn) const { return state(pawn).position; }
  bool isFinished(PawnId pawn) const { return position(pawn) == finishEntry(pawn.seat); }
  bool inJoint(PawnId pawn) const { return state(pawn).partner >= 0; }
  // The other pawn of the joint; pawn -1 when there is none.
  PawnId partner(PawnId pawn) const { return {pawn.seat, state(pawn).partner}; }
  bool leadsJoint(PawnId pawn) const { return state(pawn).leads; }
  bool canEnterHome(int seat) const { return seats_[seat].canEnterHome; }
  // The seat may not end a move in its home stretch yet.
  bool isHomeLocked(int seat) const { return homeLock_ && !canEnterHome(seat); }
  int finishedPawns(int seat) const;
  // Finished pawns that finish the game: one in Quick, all four otherwise.
  int pawnsToFinish() const;

  // Squares
  int squareCount() const { return static_cast<int>(squares_.size()); }
  int routeSquare(int seat, int entry) const { return shape_.routes[seat][entry]; }
  // The square the pawn stands on, -1 in the yard.
  int squareOf(PawnId pawn) const;
  bool isSafe(int square) const { return safe_[square] != 0; }
  // The pawns on a square, in order of arrival (latest last).
  const PawnList& pawnsOn(int square) const { return squares_[square]; }
  // More than one pawn and the first of them in a joint: nothing passes or
  // stops here, except a joint capturing another seat's joint.
  bool isBlockade(int square) const;

  // Rules
  // Squares a pawn walks for a die value: half of it for a joint. The one
  // place where a joint's value is halved.
  int squaresFor(PawnId pawn, int value) const { return inJoint(pawn) ? value / 2 : value; }
  bool isLegal(Move move) const;
  // The seat's legal moves for a die value, in pawn index order.
  MoveList legalMoves(int seat, int value) const;
  // A received move can be carried out: the value is a die value, the pawn
  // exists, and the move ends on its route (a finished pawn never moves).
  // Received moves are carried out as received, legal or not.
  bool fitsRoute(Move move) const;
  // Carries out a move that fits the route, with its arrival: captures,
  // joints, splits, finished pawns and whether the seat throws again.
  MoveOutcome apply(Move move);
  // Back to the yard (captured, or its seat left the match); a joint goes
  // home whole. Nothing happens to a pawn in its yard.
  void sendHome(PawnId pawn);

  // The board invariant: empty when it holds, otherwise one line per fault.
  // Every pawn on the board is listed exactly once, on its route's square
  // for its position; pawns in their yards are listed nowhere; a joint is
  // two pawns of one seat in Master that point at each other, stand on one
  // square of play that is not safe, and exactly one of them leads.
  std::string faults() const;
  bool isOk() const { return faults().empty(); }

 private:
  struct PawnState {
    int position = -1;
    int partner = -1;  // pawn index within the seat, -1 outside a joint
    bool leads = false;
  };
  struct RouteEntry {
    int seat;
    int entry;
  };
  struct SeatState {
    PawnState pawns[kPawnsPerSeat];
    bool canEnterHome = false;
  };

  // isLegal for a pawn that exists and a value of at least 1.
  bool allows(Move move) const;
  const PawnState& state(PawnId pawn) const { return seats_[pawn.seat].pawns[pawn.pawn]; }
  PawnState& state(PawnId pawn) { return seats_[pawn.seat].pawns[pawn.pawn]; }
  // Entries of play: every route entry before the finish.
  bool isSquareOfPlay(int seat, int entry) const { return entry >= 0 && entry < finishEntry(seat); }
  void list(PawnId pawn);
  void unlist(PawnId pawn);
  void formJoint(PawnId first, PawnId leader);
  void splitJoint(PawnId pawn);
  // The arrival of a single pawn or a joint's leader on a square of play
  // that is not safe: joins an own pawn, captures other seats' pawns.
  void captureOrJoin(PawnId arriving, MoveOutcome& outcome);
  int countOn(int square, int seat) const;
  void markBlockade(int square);

  match::MyGameMode mode_ = match::MyGameMode::Classic;
  bool homeLock_ = false;
  BoardShape shape_;
  std::vector<char> safe_;  // per square, read byte by byte on every check
  std::vector<SeatState> seats_;
  std::vector<PawnList> squares_;
  // Per seat, bit e set when its route entry e is a blockade: a move's
  // passage is checked with one mask. Kept by markBlockade whenever a
  // square's pawns or joints change.
  std::vector<std::uint64_t> blockedEntries_;
  std::vector<std::vector<RouteEntry>> entriesOn_;  // per square, the route entries on it
};

}  // namespace rules

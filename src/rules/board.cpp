/*
 * Holds the position of one match, judges moves and plays them. A pawn stands at an entry of its
 * seat's route, with -1 for home, and the routes map entries to squares that seats may share. The
 * pawn lists of the squares and the per-seat blockade bits must agree with those positions, so a
 * pawn is unlisted before its position changes and listed afterwards, and joints are made and
 * split only through formJoint and splitJoint. isLegal and legalMoves only read; apply changes the
 * position and asserts that the move fits the route, not that it is legal.
 */
#include "rules/board.h"

#include <algorithm>
#include <cassert>
#include <sstream>

namespace rules {
namespace {

constexpr int kHomeStretch = 6;  // the home column and the finish: the last six entries

std::string name(PawnId pawn) {
  return "seat " + std::to_string(pawn.seat) + " pawn " + std::to_string(pawn.pawn);
}

}  // namespace

Board::Board(match::MyGameMode mode, bool homeLock, BoardShape shape)
    : mode_(mode), homeLock_(homeLock), shape_(std::move(shape)) {
  seats_.resize(shape_.routes.size());
  squares_.resize(shape_.safe.size());
  safe_.assign(shape_.safe.begin(), shape_.safe.end());
  blockedEntries_.assign(seats_.size(), 0);
  entriesOn_.resize(squares_.size());
  // Turns the routes around: for each square, which seats pass it and at which entry. markBlockade
  // finds the bits to change this way. An entry serves as a bit number in a 64-bit mask, hence the
  // limit on route length.
  for (int seat = 0; seat < seatCount(); ++seat) {
    assert(routeLength(seat) <= kMaxRouteLength);
    for (int entry = 0; entry < routeLength(seat); ++entry)
      entriesOn_[routeSquare(seat, entry)].push_back({seat, entry});
  }
}

// Set-up

void Board::place(PawnId pawn, int entry) {
  assert(hasPawn(pawn) && entry >= -1 && entry < routeLength(pawn.seat));
  // The joint is split while the pawn still has its old position; the partner stays behind alone.
  if (inJoint(pawn)) splitJoint(pawn);
  unlist(pawn);
  state(pawn).position = entry;
  list(pawn);
}

void Board::join(PawnId first, PawnId leader) {
  assert(first.seat == leader.seat && position(first) == position(leader) && position(first) >= 0);
  formJoint(first, leader);
}

void Board::openHome(int seat) { seats_[seat].canEnterHome = true; }

// The position

bool Board::hasPawn(PawnId pawn) const {
  return pawn.seat >= 0 && pawn.seat < seatCount() && pawn.pawn >= 0 && pawn.pawn < kPawnsPerSeat;
}

int Board::finishedPawns(int seat) const {
  int count = 0;
  for (const PawnState& pawn : seats_[seat].pawns) count += pawn.position == finishEntry(seat) ? 1 : 0;
  return count;
}

int Board::pawnsToFinish() const { return mode_ == match::MyGameMode::Quick ? 1 : kPawnsPerSeat; }

int Board::squareOf(PawnId pawn) const {
  const int entry = position(pawn);
  return entry < 0 ? -1 : routeSquare(pawn.seat, entry);
}

bool Board::isBlockade(int square) const {
  const auto& pawns = squares_[square];
  return pawns.size() > 1 && inJoint(pawns.front());
}

// Rules

// The checks run in a fixed order: a joint capturing another seat's joint is
// legal before the blockade and home-lock checks, so it may jump blockades;
// every other move must pass them all. The finish is no square of play, so
// it neither blocks nor holds a joint to capture.
bool Board::isLegal(Move move) const {
  return hasPawn({move.seat, move.pawn}) && move.value >= 1 && allows(move);
}

bool Board::allows(Move move) const {
  const PawnId pawn{move.seat, move.pawn};
  const int p = position(pawn);
  // A pawn at home needs a six and nothing else: the blockade and home-lock checks below are not
  // applied to it.
  if (p < 0) return move.value == kSix;
  const std::vector<int>& route = shape_.routes[move.seat];
  const int finish = static_cast<int>(route.size()) - 1;
  if (p == finish) return false;
  if (inJoint(pawn) && move.value % 2 != 0) return false;
  const int destination = p + squaresFor(pawn, move.value);

  if (destination < finish) {
    const PawnList& target = squares_[route[destination]];
    if (target.size() == 2 && inJoint(target.front())) {
      return inJoint(pawn) && target.front().seat != move.seat;
    }
  }
  const int lastOfPlay = std::min(destination, finish - 1);
  if (lastOfPlay > p) {
    // One bit for each entry from p + 1 to lastOfPlay. With p = 3 and lastOfPlay = 7, (1 << 4) - 1
    // = 15, shifted by 4, gives bits 4 to 7. The piece's own square is left out, so a joint does
    // not block itself, but another joint of its own seat does.
    const std::uint64_t passed = ((std::uint64_t{1} << (lastOfPlay - p)) - 1) << (p + 1);
    if (blockedEntries_[move.seat] & passed) return false;
  }
  if (destination > finish) return false;
  // With the finish at entry 56, the lock covers entries 51 to 56.
  if (destination > finish - kHomeStretch && isHomeLocked(move.seat)) return false;
  return true;
}

// A bad seat or value gives an empty list. Seat and value are checked once here, so allows can be
// called directly. Both pawns of a joint are tried, so the same joint step can appear once for
// each.
MoveList Board::legalMoves(int seat, int value) const {
  MoveList moves;
  if (seat < 0 || seat >= seatCount() || value < 1) return moves;
  for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
    const Move move{seat, pawn, value};
    if (allows(move)) moves.push_back(move);
  }
  return moves;
}

// Looser than allows: it ignores blockades, the home lock and the six needed to leave home, and
// asks only whether the piece stays on its route. A finished pawn fails, as any step passes the
// end.
bool Board::fitsRoute(Move move) const {
  const PawnId pawn{move.seat, move.pawn};
  if (!hasPawn(pawn) || move.value < 1 || move.value > kSix) return false;
  const int p = position(pawn);
  if (p < 0) return true;
  const int steps = squaresFor(pawn, move.value);
  return steps >= 1 && p + steps <= finishEntry(move.seat);
}

// The moving piece leaves its square, walks, and arrives: a joint's leader
// first, so that it does the arrival's work and is listed before its
// partner. A finishing piece is counted and, if a joint, comes apart there:
// a joint that finishes counts as two finished pawns.
MoveOutcome Board::apply(Move move) {
  assert(fitsRoute(move));
  MoveOutcome outcome;
  outcome.move = move;
  const PawnId pawn{move.seat, move.pawn};
  PawnId leader = pawn;
  PawnId follower{move.seat, -1};
  outcome.from = position(pawn);
  if (outcome.from < 0) {
    outcome.to = 0;
  } else {
    outcome.squares = squaresFor(pawn, move.value);
    outcome.to = outcome.from + outcome.squares;
    if (inJoint(pawn)) {
      outcome.partner = partner(pawn);
      leader = leadsJoint(pawn) ? pawn : outcome.partner;
      follower = leadsJoint(pawn) ? outcome.partner : pawn;
      // unlist finds the square through the pawn's position, so it must run before the new
      // position is stored.
      unlist(outcome.partner);
      state(outcome.partner).position = outcome.to;
    }
    unlist(pawn);
  }
  state(pawn).position = outcome.to;
  list(leader);

  const int square = routeSquare(move.seat, outcome.to);
  if (outcome.to == finishEntry(move.seat)) {
    outcome.finishedPawns = outcome.hasPartner() ? 2 : 1;
  } else if (!isSafe(square)) {
    captureOrJoin(leader, outcome);
  }
  if (outcome.hasPartner() && (isSafe(square) || outcome.finishedPawns > 0)) {
    splitJoint(pawn);
    outcome.jointSplit = true;
  }
  // The follower is listed only now, so captureOrJoin does not meet it among the pawns already on
  // the square. If the joint survived, this second listing also marks the new square as a
  // blockade, which takes two pawns.
  if (follower.pawn >= 0) list(follower);

  // The count already includes this move. Requiring a pawn to finish in this very move keeps a
  // seat that is already done from being reported again by a later ordinary move.
  outcome.seatFinished = outcome.finishedPawns > 0 && finishedPawns(move.seat) >= pawnsToFinish();
  outcome.anotherThrow =
      throwsAgain(move.value, !outcome.captured.empty(), outcome.finishedPawns, outcome.seatFinished);
  assert(isOk());
  return outcome;
}

// Looks at the pawns already here, latest arrival first. An own pawn forms
// a joint (Master only, at most one); another seat's pawn is captured
// unless it is one of two or more of its seat outside Master. A captured
// joint takes its partner home too, so each pawn is checked against the
// square as it is now.
void Board::captureOrJoin(PawnId arriving, MoveOutcome& outcome) {
  const int square = squareOf(arriving);
  // A copy, because sendHome erases from the live list during the loop. The arriving leader is
  // already in it and is skipped.
  const PawnList before = squares_[square];
  for (std::size_t k = before.size(); k-- > 0;) {
    const PawnId other = before[k];
    if (other == arriving || squareOf(other) != square) continue;
    if (other.seat == arriving.seat) {
      if (makesJoints() && !inJoint(arriving)) {
        formJoint(other, arriving);
        outcome.jointFormed = true;
        outcome.joinedWith = other;
      }
      continue;
    }
    // Outside Master, two pawns of one seat protect each other: with two of seat 1 and one of seat
    // 2 here, an arriving pawn of seat 0 captures only the one of seat 2.
    if (countOn(square, other.seat) != 1 && !makesJoints()) continue;
    outcome.captured.push_back(other);
    // The partner must be recorded before sendHome, which breaks the link. Likewise canEnterHome
    // is read before openHome sets it, so opensHome marks only the capture that first opens the
    // home column.
    if (inJoint(other)) outcome.captured.push_back(partner(other));
    if (!canEnterHome(arriving.seat)) outcome.opensHome = true;
    openHome(arriving.seat);
    sendHome(other);
  }
}

int Board::countOn(int square, int seat) const {
  const auto& pawns = squares_[square];
  return static_cast<int>(
      std::count_if(pawns.begin(), pawns.end(), [seat](PawnId p) { return p.seat == seat; }));
}

void Board::sendHome(PawnId pawn) {
  if (position(pawn) < 0) return;
  const PawnId other = partner(pawn);
  // Splitting first ends the recursion: when the partner is sent home in turn, it has no partner
  // left.
  if (other.pawn >= 0) splitJoint(pawn);
  unlist(pawn);
  state(pawn).position = -1;
  if (other.pawn >= 0) sendHome(other);
}

void Board::list(PawnId pawn) {
  if (position(pawn) < 0) return;
  squares_[squareOf(pawn)].push_back(pawn);
  markBlockade(squareOf(pawn));
}

void Board::unlist(PawnId pawn) {
  if (position(pawn) < 0) return;
  squares_[squareOf(pawn)].erase(pawn);
  markBlockade(squareOf(pawn));
}

void Board::formJoint(PawnId first, PawnId leader) {
  state(first) = {position(first), leader.pawn, false};
  state(leader) = {position(leader), first.pawn, true};
  markBlockade(squareOf(first));
}

void Board::splitJoint(PawnId pawn) {
  // The partner is looked up before the links are cleared, since it is found through them.
  PawnState& other = state(partner(pawn));
  other.partner = -1;
  other.leads = false;
  state(pawn).partner = -1;
  state(pawn).leads = false;
  if (position(pawn) >= 0) markBlockade(squareOf(pawn));
}

void Board::markBlockade(int square) {
  const bool blocked = isBlockade(square);
  // A square can lie on several routes at different entries. If it is entry 3 for seat 0 and entry
  // 16 for seat 1, bit 3 changes in the first mask and bit 16 in the second, whichever seat owns
  // the joint.
  for (const RouteEntry& at : entriesOn_[square]) {
    const std::uint64_t bit = std::uint64_t{1} << at.entry;
    blockedEntries_[at.seat] = blocked ? blockedEntries_[at.seat] | bit : blockedEntries_[at.seat] & ~bit;
  }
}

// The invariant

std::string Board::faults() const {
  // Gathers one line for each broken rule instead of stopping at the first; an empty text means
  // the position is consistent.
  std::ostringstream out;
  std::vector<int> listed(static_cast<std::size_t>(seatCount()) * kPawnsPerSeat, 0);
  for (int square = 0; square < squareCount(); ++square) {
    for (const PawnId pawn : squares_[square]) {
      if (!hasPawn(pawn)) {
        out << "square " << square << " lists a pawn that does not exist\n";
        continue;
      }
      ++listed[pawn.seat * kPawnsPerSeat + pawn.pawn];
      if (squareOf(pawn) != square)
        out << name(pawn) << " is listed on square " << square << " but stands elsewhere\n";
    }
  }
  for (int seat = 0; seat < seatCount(); ++seat) {
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      const PawnId pawn{seat, i};
      const int p = position(pawn);
      if (p < -1 || p >= routeLength(seat)) out << name(pawn) << " stands outside its route\n";
      const int expected = p >= 0 ? 1 : 0;
      if (listed[seat * kPawnsPerSeat + i] != expected)
        out << name(pawn) << " is listed " << listed[seat * kPawnsPerSeat + i] << " times\n";
      if (!inJoint(pawn)) {
        if (leadsJoint(pawn)) out << name(pawn) << " leads no joint\n";
        continue;
      }
      const PawnId other = partner(pawn);
      if (!makesJoints()) out << name(pawn) << " is in a joint outside Master\n";
      // The range is tested first, so that partner(other) is not read for a pawn that does not
      // exist. The checks after this one compare the two pawns and need a valid link.
      if (other.pawn >= kPawnsPerSeat || other.pawn == i || partner(other) != pawn) {
        out << name(pawn) << "'s joint partner does not point back\n";
        continue;
      }
      if (position(other) != p) out << name(pawn) << " and its joint partner stand apart\n";
      if (!isSquareOfPlay(seat, p))
        out << name(pawn) << " is in a joint off the squares of play\n";
      else if (isSafe(squareOf(pawn)))
        out << name(pawn) << " is in a joint on a safe square\n";
      if (leadsJoint(other) == leadsJoint(pawn)) out << name(pawn) << "'s joint has no single leader\n";
    }
    // Works out each blockade afresh from the square lists and compares it with the stored bit,
    // which catches a change that skipped markBlockade.
    for (int entry = 0; entry < routeLength(seat); ++entry) {
      const bool marked = (blockedEntries_[seat] >> entry) & 1;
      if (marked != isBlockade(routeSquare(seat, entry)))
        out << "seat " << seat << " entry " << entry << " is marked wrongly as a blockade or not\n";
    }
  }
  return out.str();
}

}  // namespace rules

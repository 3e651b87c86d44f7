#include "rules/board_layout.h"

#include <cassert>

namespace rules {
namespace {

constexpr double kCentre = 7;

int wrap(int value, int count) { return ((value % count) + count) % count; }

// Quarter 0 of the track, from position 0's start square (bottom arm, left
// column) up to the square before position 1's start: up the bottom arm,
// out along the left arm's lower row, round its end.
GridPlace quarterZeroTrack(int k) {
  if (k <= 4) return {6, 13.0 - k};
  if (k <= 10) return {10.0 - k, 8};
  if (k == 11) return {0, 7};
  return {0, 6};
}

}  // namespace

bool BoardLayout::isSafeTrack(int track) {
  const int k = wrap(track, kStartSpacing);
  return k == 0 || k == kStarOffset;
}

bool BoardLayout::isSafe(SquareId square) {
  return square.kind == SquareId::Kind::Track && isSafeTrack(square.index);
}

GridPlace BoardLayout::turn(GridPlace place, int quarters) {
  for (int q = 0; q < wrap(quarters, kPositions); ++q) {
    place = {2 * kCentre - place.row, place.col};
  }
  return place;
}

GridPlace BoardLayout::place(SquareId square) {
  switch (square.kind) {
    case SquareId::Kind::Track: {
      const int track = wrap(square.index, kTrackSquares);
      return turn(quarterZeroTrack(track % kStartSpacing), track / kStartSpacing);
    }
    case SquareId::Kind::Home:
      return turn({kCentre, kCentre + 7 - square.index}, square.position);
    case SquareId::Kind::Finish:
      return turn({kCentre, kCentre + 1}, square.position);
  }
  return {};
}

SquareId BoardLayout::routeEntry(int position, int entry) {
  assert(entry >= 0 && entry < kRouteLength);
  position = wrap(position, kPositions);
  const int lastTrackEntry = kTrackSquares - 2;
  if (entry <= lastTrackEntry) {
    return {SquareId::Kind::Track, 0, wrap(startTrack(position) + entry, kTrackSquares)};
  }
  if (entry < kRouteLength - 1) return {SquareId::Kind::Home, position, entry - lastTrackEntry};
  return {SquareId::Kind::Finish, position, 0};
}

std::string BoardLayout::name(SquareId square) {
  switch (square.kind) {
    case SquareId::Kind::Track: {
      const std::string digits = std::to_string(square.index);
      return "Track" + std::string(digits.size() < 2 ? "0" : "") + digits;
    }
    case SquareId::Kind::Home:
      return "Home" + std::to_string(square.position) + "_" + std::to_string(square.index);
    case SquareId::Kind::Finish:
      return "Finish" + std::to_string(square.position);
  }
  return {};
}

GridPlace BoardLayout::yardPlace(int position, int pawn) {
  const double col = 1.5 + 2 * (pawn % 2);
  const double row = 10.5 + 2 * (pawn / 2);
  return turn({col, row}, position);
}

// Just beyond the board's top or bottom edge, over the seat's corner, clear
// of the seat's avatar frame and name, where a portrait screen has room; mirrored rather than turned, so that no die
// lands beside the board, off a narrow screen.
GridPlace BoardLayout::dicePlace(int position) {
  const int p = wrap(position, kPositions);
  const bool top = p == 1 || p == 2;
  const bool right = p >= 2;
  return {right ? 11.5 : 2.5, top ? -1.2 : 16.2};
}

GridPlace BoardLayout::homeLockPlace(int position) { return turn({kCentre, 11}, position); }

engine::Vec2 BoardLayout::toCanvas(GridPlace place) {
  return {(place.col - kCentre) * kCellSize, (kCentre - place.row) * kCellSize};
}

}  // namespace rules

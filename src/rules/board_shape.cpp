/*
 * Flattens the layout's kinds of squares into one run of numbers, so that a route is a plain list
 * of indices into the per-square safe list.
 */
#include "rules/board_shape.h"

#include "rules/board_layout.h"

namespace rules {
namespace {

using Layout = BoardLayout;

// Each position owns its home squares 1..5 and its finish, after the track.
constexpr int kOwnSquares = Layout::kHomeSquares + 1;

// Each position has a block of six after the track's 52: home step 3 of position 2 is 52 + 12 + 2
// = 66, its finish 69.
int squareNumber(SquareId id) {
  switch (id.kind) {
    case SquareId::Kind::Track:
      return id.index;
    case SquareId::Kind::Home:
      return Layout::kTrackSquares + id.position * kOwnSquares + id.index - 1;
    case SquareId::Kind::Finish:
      return Layout::kTrackSquares + id.position * kOwnSquares + Layout::kHomeSquares;
  }
  return 0;
}

}  // namespace

BoardShape BoardShape::standard(const std::vector<int>& positions) {
  BoardShape shape;
  // Home squares and finishes keep this false; only track squares are marked below.
  shape.safe.assign(Layout::kTrackSquares + Layout::kPositions * kOwnSquares, false);
  for (int t = 0; t < Layout::kTrackSquares; ++t) shape.safe[t] = Layout::isSafeTrack(t);
  for (const int position : positions) {
    std::vector<int> route;
    route.reserve(Layout::kRouteLength);
    for (int entry = 0; entry < Layout::kRouteLength; ++entry)
      route.push_back(squareNumber(Layout::routeEntry(position, entry)));
    shape.routes.push_back(std::move(route));
  }
  return shape;
}

}  // namespace rules

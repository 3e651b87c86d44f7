#pragma once

#include <vector>

namespace rules {

// The ground a board is played on: which squares are safe, and for every
// seat its route as square numbers (start square first, finish last). The
// common track's squares appear in the routes of several seats; a route's
// home column and finish are its own.
struct BoardShape {
  std::vector<bool> safe;                // per square
  std::vector<std::vector<int>> routes;  // per seat, entries 0..L-1

  // The standard cross-shaped board, seat s playing the colour of screen
  // position positions[s]: squares 0..51 the track, then the five home
  // squares and the finish of each position.
  static BoardShape standard(const std::vector<int>& positions);
};

}  // namespace rules

#pragma once

#include <array>
#include <string>

#include "engine/vec.h"

namespace rules {

// A place on the 15 x 15 board grid: column 0..14 from the left, row 0..14
// from the top. Yard places and the dice lie between cells, so they are real.
struct GridPlace {
  double col = 0;
  double row = 0;
  friend bool operator==(GridPlace, GridPlace) = default;
};

// What one entry of a route is: a square of the common track, one of a
// position's five home-column squares, or a position's finish.
struct SquareId {
  enum class Kind { Track, Home, Finish };
  Kind kind = Kind::Track;
  int position = 0;  // owner of a home square or finish; 0 for track squares
  int index = 0;     // track index 0..51, home step 1..5, 0 for a finish

  friend bool operator==(SquareId, SquareId) = default;
};

// The cross-shaped board: a track of 52 squares going clockwise, each screen
// position entering at its own start square (track 13 × position), safe at
// the starts and at the stars eight squares after them, then five squares of
// its home column and its finish in the centre. Screen position 0 sits at the
// bottom-left corner, the others follow clockwise; the board's quarters are
// the same shape turned by 90°, so every place is derived from quarter 0.
class BoardLayout {
 public:
  static constexpr int kGridSize = 15;
  static constexpr int kPositions = 4;
  static constexpr int kTrackSquares = 52;
  static constexpr int kStartSpacing = 13;
  static constexpr int kStarOffset = 8;
  static constexpr int kHomeSquares = 5;
  // Start square, 50 further track squares, the home column and the finish.
  static constexpr int kRouteLength = 57;
  static constexpr int kPawnsPerPosition = 4;
  // Board canvas units per grid cell; the canvas origin is the board centre, y up.
  static constexpr double kCellSize = 48;

  // Squares
  static int startTrack(int position) { return position * kStartSpacing; }
  static bool isSafeTrack(int track);
  static bool isSafe(SquareId square);
  static GridPlace place(SquareId square);
  // Entry 0..56 of the route of `position`.
  static SquareId routeEntry(int position, int entry);
  // A stable object name: "Track07", "Home2_3", "Finish1".
  static std::string name(SquareId square);

  // Objects around the squares
  static GridPlace yardPlace(int position, int pawn);
  static GridPlace dicePlace(int position);
  // Centre of the home column, where the home lock is drawn.
  static GridPlace homeLockPlace(int position);

  // Grid place to board canvas position.
  static engine::Vec2 toCanvas(GridPlace place);

 private:
  // Turns a place of quarter 0 by `quarters` × 90° clockwise about the centre.
  static GridPlace turn(GridPlace place, int quarters);
};

}  // namespace rules

/*
 * Renders the board layout as one text, its sections written in turn to a single stream. Places,
 * names, safety and routes are asked of the layout on each call, so the text follows its geometry.
 * The map goes through a character grid first, because squares come in track order while text is
 * written row by row.
 */
#include "rules/board_text.h"

#include <array>
#include <cmath>
#include <sstream>

#include "rules/board_layout.h"

namespace rules {
namespace {

using Layout = BoardLayout;
using Grid = std::array<std::array<char, Layout::kGridSize>, Layout::kGridSize>;

std::string placeText(GridPlace place) {
  std::ostringstream out;
  out << "(" << place.col << "," << place.row << ")";
  return out.str();
}

// Yard places lie between cells, so (1.5,10.5) lands in column 1, row 10. Rounding down before the
// range check keeps a value such as -0.5 off the grid, where a bare cast would turn it into 0. A
// later mark on the same cell replaces the earlier one.
void mark(Grid& grid, GridPlace place, char c) {
  const int col = static_cast<int>(std::floor(place.col));
  const int row = static_cast<int>(std::floor(place.row));
  if (col >= 0 && col < Layout::kGridSize && row >= 0 && row < Layout::kGridSize) grid[row][col] = c;
}

Grid drawGrid() {
  Grid grid;
  // The array's characters are indeterminate until filled; cells that no square or yard place
  // covers, such as the centre (7,7), keep this dot.
  for (auto& row : grid) row.fill('.');
  for (int t = 0; t < Layout::kTrackSquares; ++t) {
    // Starts count as safe too, so they are tested first; otherwise they would show as stars.
    const char c = t % Layout::kStartSpacing == 0 ? 'S' : Layout::isSafeTrack(t) ? '*' : 'o';
    mark(grid, Layout::place({SquareId::Kind::Track, 0, t}), c);
  }
  for (int p = 0; p < Layout::kPositions; ++p) {
    for (int step = 1; step <= Layout::kHomeSquares; ++step) {
      mark(grid, Layout::place({SquareId::Kind::Home, p, step}), static_cast<char>('0' + p));
    }
    mark(grid, Layout::place({SquareId::Kind::Finish, p, 0}), 'F');
    for (int pawn = 0; pawn < Layout::kPawnsPerPosition; ++pawn) mark(grid, Layout::yardPlace(p, pawn), 'Y');
  }
  return grid;
}

void writeMap(std::ostream& out) {
  out << "Map (column 0-14 left to right, row 0-14 top to bottom):\n";
  out << "      ";
  // Each column takes three characters with its last digit in the middle, in line with the cell
  // characters printed below.
  for (int col = 0; col < Layout::kGridSize; ++col) out << (col < 10 ? " " : "") << col << " ";
  out << "\n";
  const Grid grid = drawGrid();
  for (int row = 0; row < Layout::kGridSize; ++row) {
    out << "  " << (row < 10 ? " " : "") << row << "  ";
    for (char c : grid[row]) out << " " << c << " ";
    out << "\n";
  }
  out << "  S start (safe), * star (safe), o track, 0-3 home column of that position, F finish, Y yard "
         "place\n";
}

void writeSquares(std::ostream& out) {
  out << "Squares:\n";
  for (int t = 0; t < Layout::kTrackSquares; ++t) {
    const SquareId id{SquareId::Kind::Track, 0, t};
    out << "  " << Layout::name(id) << " " << placeText(Layout::place(id));
    // Track 26 is 2 x 13, so it is labelled the start of position 2, and safe as well.
    if (t % Layout::kStartSpacing == 0) out << " start of position " << t / Layout::kStartSpacing;
    if (Layout::isSafe(id)) out << " safe";
    out << "\n";
  }
  for (int p = 0; p < Layout::kPositions; ++p) {
    for (int step = 1; step <= Layout::kHomeSquares; ++step) {
      const SquareId id{SquareId::Kind::Home, p, step};
      out << "  " << Layout::name(id) << " " << placeText(Layout::place(id)) << " home column of position "
          << p << "\n";
    }
    const SquareId finish{SquareId::Kind::Finish, p, 0};
    out << "  " << Layout::name(finish) << " " << placeText(Layout::place(finish)) << " finish of position "
        << p << "\n";
  }
}

void writeSafeSquaresAndYards(std::ostream& out) {
  out << "Safe squares:";
  for (int t = 0; t < Layout::kTrackSquares; ++t) {
    if (Layout::isSafeTrack(t)) out << " " << Layout::name({SquareId::Kind::Track, 0, t});
  }
  out << "\nYards:\n";
  for (int p = 0; p < Layout::kPositions; ++p) {
    out << "  position " << p << ":";
    for (int pawn = 0; pawn < Layout::kPawnsPerPosition; ++pawn)
      out << " " << placeText(Layout::yardPlace(p, pawn));
    out << "\n";
  }
}

void writeRoutes(std::ostream& out) {
  out << "Routes (" << Layout::kRouteLength
      << " entries: the start square first, the last six the home stretch):\n";
  for (int p = 0; p < Layout::kPositions; ++p) {
    out << "  position " << p << ":";
    for (int entry = 0; entry < Layout::kRouteLength; ++entry) {
      // Entry 57 - 6 = 51 is home step 1, so the bar falls between the last track square and the
      // home column.
      if (entry == Layout::kRouteLength - 6) out << " |";
      out << " " << Layout::name(Layout::routeEntry(p, entry));
    }
    out << "\n";
  }
}

}  // namespace

std::string describeBoard() {
  std::ostringstream out;
  out << "Board: " << Layout::kGridSize << " x " << Layout::kGridSize << " grid, " << Layout::kTrackSquares
      << " track squares, " << Layout::kPositions << " home columns of " << Layout::kHomeSquares
      << " squares and a finish each\n";
  writeMap(out);
  writeSquares(out);
  writeSafeSquaresAndYards(out);
  writeRoutes(out);
  return out.str();
}

}  // namespace rules

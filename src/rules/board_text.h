#pragma once

#include <string>

namespace rules {

// The board as text: a map of the 15 x 15 grid, every square with its grid
// place, the safe squares, the yards and the four routes.
std::string describeBoard();

}  // namespace rules

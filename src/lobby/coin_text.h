#pragma once

#include <cstdint>
#include <string>

namespace lobby {

// The short coin form of the pot display: below 1000 the plain number; up to
// 999999 thousands with "k", from 1000000 millions with "M" — without a
// decimal for whole multiples, else with one (2000 → 2k, 2500 → 2.5k, 1500000 → 1.5M).
std::string shortCoinText(std::int64_t amount);

}  // namespace lobby

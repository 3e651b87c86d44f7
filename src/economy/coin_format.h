#pragma once

#include <string>

namespace economy {

// Prices and balances as the shops show them: decimal with at least two
// digits, grouped by three from the right with one space (7 -> "07",
// 1000 -> "1 000"). The balance display shows 0 as "0" itself.
std::string coinFormat(long long coins);

}  // namespace economy

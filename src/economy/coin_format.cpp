/*
 * Turns a coin amount into text by padding and grouping its digits, then adding the sign.
 */
#include "economy/coin_format.h"

#include <cstdlib>

namespace economy {

std::string coinFormat(long long coins) {
  // Negating after the cast keeps the smallest long long defined.
  std::string digits = std::to_string(coins < 0 ? -static_cast<unsigned long long>(coins)
                                                : static_cast<unsigned long long>(coins));
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 12345 the space falls at i = 2, with three digits left.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return coins < 0 ? "-" + grouped : grouped;
}

}  // namespace economy

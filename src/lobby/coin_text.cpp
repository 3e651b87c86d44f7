#include "lobby/coin_text.h"


namespace lobby {
namespace {

// One decimal, cut rather than rounded, so that 999999 stays "999.9k" and
// never reads as a thousand thousands.
std::string scaled(std::int64_t amount, std::int64_t unit, const char* suffix) {
  const std::int64_t whole = amount / unit;
  const std::int64_t tenth = (amount % unit) * 10 / unit;
  if (amount % unit == 0) return std::to_string(whole) + suffix;
  return std::to_string(whole) + "." + std::to_string(tenth) + suffix;
}

}  // namespace

std::string shortCoinText(std::int64_t amount) {
  if (amount < 1000) return std::to_string(amount);
  if (amount < 1000000) return scaled(amount, 1000, "k");
  return scaled(amount, 1000000, "M");
}

}  // namespace lobby

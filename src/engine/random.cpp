#include "engine/random.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engine {

Random::Random(std::uint64_t seed) : engine_(seed) {}

void Random::reseed(std::uint64_t seed) { engine_.seed(seed); }

std::uint64_t Random::next() { return engine_(); }

// Rejection keeps every value equally likely: draws at or above the largest
// multiple of the span are thrown away (at most about half of them, and for
// the small spans the game uses almost never).
int Random::range(int minInclusive, int maxInclusive) {
  if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxInclusive) - minInclusive) + 1;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = max - (max % span + 1) % span;  // last accepted draw
  std::uint64_t draw = next();
  while (draw > limit) draw = next();
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(draw % span));
}

double Random::range(double lo, double hi) {
  if (lo > hi) std::swap(lo, hi);
  const double value = lo + (hi - lo) * value01();
  return std::clamp(value, lo, hi);
}

double Random::value01() { return unitFromBits(next()); }

double Random::unitFromBits(std::uint64_t bits) {
  constexpr double kTop = static_cast<double>((std::uint64_t{1} << 53) - 1);
  return static_cast<double>(bits >> 11) / kTop;
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <random>

namespace engine {

// A device's seeded random source. Draws are computed here from the raw
// 64-bit output of std::mt19937_64 (whose sequence the C++ standard fixes),
// not with the library's distributions, so a seed replays the same match on
// every compiler and library version.
class Random {
 public:
  explicit Random(std::uint64_t seed);

  // Restarts the sequence as if newly made with `seed`.
  void reseed(std::uint64_t seed);

  // Uniform integer in [minInclusive, maxInclusive]; the bounds are swapped
  // when given in the wrong order.
  int range(int minInclusive, int maxInclusive);
  // Uniform real in [lo, hi], both ends included; swapped like the above.
  double range(double lo, double hi);
  // Uniform real in [0, 1], both ends included.
  double value01();
  // The next raw 64-bit output.
  std::uint64_t next();

  // Maps a raw output to [0, 1]: its top 53 bits over 2^53 - 1, so all-zero
  // bits give 0 and all-one bits give 1.
  static double unitFromBits(std::uint64_t bits);

 private:
  std::mt19937_64 engine_;
};

}  // namespace engine

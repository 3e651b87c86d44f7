/*
 * Checks the random source both for its exact sequence and for the limits of its ranges. The first
 * tests tie it to the standard mt19937_64 and to the way a die is taken from a raw value, so a
 * change in either shows at once, even if the numbers stay evenly spread. The seeds are fixed, so
 * the statistical tests give the same result on every run.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

namespace engine {
namespace {

// The C++ standard fixes the 10000th output of a default-seeded mt19937_64;
// the same holds for ours, so the raw source is the standard one.
TEST(RandomTest, RawSourceIsTheStandardEngine) {
  // 5489 is the seed a default-constructed mt19937_64 uses.
  Random random(5489);
  std::uint64_t value = 0;
  for (int i = 0; i < 10000; ++i) value = random.next();
  EXPECT_EQ(value, 9981545732273789042ull);
}

// Integer draws are the raw output reduced modulo the span (rejection almost
// never happens for small spans), computed here from the engine directly.
TEST(RandomTest, DiceFollowTheRawSequence) {
  Random random(7);
  std::mt19937_64 reference(7);
  for (int i = 0; i < 1000; ++i) {
    // Each die must use up exactly one raw value. One draw more or less would shift all later
    // comparisons.
    EXPECT_EQ(random.range(1, 6), 1 + static_cast<int>(reference() % 6)) << "draw " << i;
  }
}

// Mixes the three kinds of draws, so both sources have to stay in step across all of them.
TEST(RandomTest, SameSeedSameSequence) {
  Random a(42);
  Random b(42);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(a.range(0, 100), b.range(0, 100));
    ASSERT_EQ(a.range(-1.5, 2.5), b.range(-1.5, 2.5));
    ASSERT_EQ(a.value01(), b.value01());
  }
  std::vector<int> first;
  // Reseeding after many draws must start the sequence anew, with nothing left over from before.
  a.reseed(9);
  for (int i = 0; i < 20; ++i) first.push_back(a.range(1, 6));
  a.reseed(9);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.range(1, 6), first[i]);
}

// endsReachable is false where the span is too wide to expect either end within 5000 draws.
struct IntRange {
  int lo;
  int hi;
  bool endsReachable;
};

// Includes reversed bounds, a single value, and spans at the limits of int. INT_MIN to INT_MAX has
// 2^32 values, a count that doesn't fit in an int.
TEST(RandomTest, IntegerRangesReachBothEndsAndNeverLeave) {
  const std::vector<IntRange> cases = {
      {1, 6, true},
      {0, 0, true},
      {-3, 3, true},
      {0, 1, true},
      {6, 1, true},
      {INT_MAX - 1, INT_MAX, true},
      {INT_MIN, INT_MIN + 2, true},
      {INT_MIN, INT_MAX, false},
  };
  for (const IntRange& c : cases) {
    Random random(1234);
    const int lo = std::min(c.lo, c.hi);
    const int hi = std::max(c.lo, c.hi);
    bool sawLo = false;
    bool sawHi = false;
    for (int i = 0; i < 5000; ++i) {
      int v = random.range(c.lo, c.hi);
      ASSERT_GE(v, lo) << c.lo << ".." << c.hi;
      ASSERT_LE(v, hi) << c.lo << ".." << c.hi;
      sawLo |= v == lo;
      sawHi |= v == hi;
    }
    if (c.endsReachable) {
      EXPECT_TRUE(sawLo) << c.lo << ".." << c.hi;
      EXPECT_TRUE(sawHi) << c.lo << ".." << c.hi;
    }
  }
}

TEST(RandomTest, DieFacesEquallyLikely) {
  Random random(2024);
  std::map<int, int> counts;
  for (int i = 0; i < 60000; ++i) ++counts[random.range(1, 6)];
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [face, count] : counts) {
    // The standard deviation of each count is about 91, so 400 is more than four of them.
    EXPECT_NEAR(count, 10000, 400) << "face " << face;
  }
}

// The top 53 bits are divided by 2^53 - 1, not by 2^53, which lets all ones give exactly 1.0. Bit
// 11 is the lowest one used and gives the smallest step above zero.
TEST(RandomTest, RealRangesIncludeBothEnds) {
  EXPECT_EQ(Random::unitFromBits(0), 0.0);
  EXPECT_EQ(Random::unitFromBits(~std::uint64_t{0}), 1.0);
  EXPECT_EQ(Random::unitFromBits(std::uint64_t{1} << 11), 1.0 / 9007199254740991.0);
  EXPECT_EQ(Random::unitFromBits((std::uint64_t{1} << 11) - 1), 0.0) << "low 11 bits are not used";

  Random random(99);
  double lowest = 1.0;
  double highest = 0.0;
  for (int i = 0; i < 20000; ++i) {
    double unit = random.value01();
    ASSERT_GE(unit, 0.0);
    ASSERT_LE(unit, 1.0);
    lowest = std::min(lowest, unit);
    highest = std::max(highest, unit);
    double v = random.range(-0.1, 0.3);
    ASSERT_GE(v, -0.1);
    ASSERT_LE(v, 0.3);
    // Reversed bounds are taken as the same range.
    double swapped = random.range(5.0, 2.0);
    ASSERT_GE(swapped, 2.0);
    ASSERT_LE(swapped, 5.0);
  }
  EXPECT_LT(lowest, 0.01);
  EXPECT_GT(highest, 0.99);
  EXPECT_EQ(random.range(3.25, 3.25), 3.25);
}

}  // namespace
}  // namespace engine

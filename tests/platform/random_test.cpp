// Random numbers: seeding and the ranges.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Checks the seeded generator behind Rnd and Rand, whose state is shared by all callers, so the
// tests seed it before drawing. draws reseeds on each call, which makes its result depend only on
// its arguments and not on earlier draws. The range tests then count and average many draws under
// fixed seeds.
std::vector<double> draws(int seed, int n) {
  platform::SeedRnd(seed);
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(platform::Rnd(0, 1));
  return v;
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  EXPECT_EQ(draws(42, 20), draws(42, 20));
  EXPECT_NE(draws(42, 20), draws(43, 20));
  platform::SeedRnd(7);
  EXPECT_EQ(platform::RndSeed(), 7);
}

TEST(Random, RandCoversItsClosedRangeAndNothingElse) {
  platform::SeedRnd(1);
  struct Case {
    int lo, hi;
  };
  const Case cases[] = {{0, 9}, {-3, 3}, {9, 0}, {5, 5}, {0, 1079}};
  for (const Case& c : cases) {
    int lo = std::min(c.lo, c.hi), hi = std::max(c.lo, c.hi);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
      int r = platform::Rand(c.lo, c.hi);
      ASSERT_GE(r, lo) << c.lo << ".." << c.hi;
      ASSERT_LE(r, hi) << c.lo << ".." << c.hi;
      seen.insert(r);
    }
    // 20000 draws over at most 10 values will practically hit each one. For 0..1079 a value gets
    // only about 18 draws, so just the bounds are checked.
    if (hi - lo < 100) {
      EXPECT_EQ(static_cast<int>(seen.size()), hi - lo + 1) << c.lo << ".." << c.hi;
    }
  }
}

TEST(Random, RandOverTheWholeIntRangeStaysInside) {
  // The span of the whole range does not fit an int; both halves must still come up.
  platform::SeedRnd(3);
  int negative = 0, positive = 0;
  for (int i = 0; i < 1000; ++i) {
    // The minimum is written as a subtraction because 2147483648 alone doesn't fit an int.
    int r = platform::Rand(-2147483647 - 1, 2147483647);
    if (r < 0) ++negative;
    if (r > 0) ++positive;
  }
  EXPECT_GT(negative, 400);
  EXPECT_GT(positive, 400);
  EXPECT_EQ(platform::Rand(2147483647, 2147483647), 2147483647);
}

TEST(Random, RndStaysInItsHalfOpenRangeAndIsEvenlySpread) {
  platform::SeedRnd(11);
  double sum = 0;
  int below = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double r = platform::Rnd(-0.1, 0.1);
    ASSERT_GE(r, -0.1);
    ASSERT_LT(r, 0.1);
    sum += r;
    if (r < 0) ++below;
  }
  // The mean of 20000 draws has a standard error of about 0.0004, so 0.003 leaves ample room.
  EXPECT_NEAR(sum / n, 0.0, 0.003);
  EXPECT_NEAR(static_cast<double>(below) / n, 0.5, 0.02);
  // Reversed bounds are swapped, and the larger one stays excluded.
  double r = platform::Rnd(2.0, 1.0);
  EXPECT_GE(r, 1.0);
  EXPECT_LT(r, 2.0);
  EXPECT_EQ(platform::Rnd(3.0, 3.0), 3.0);
}

}  // namespace

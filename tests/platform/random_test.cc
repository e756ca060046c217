// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

constexpr double kTwo53 = 9007199254740992.0;

TEST(Random, KnownSequenceForSeed) {
  // Computed with an independent Python transcription of the published
  // splitmix64 and xoshiro256** reference code (state = four splitmix64
  // outputs from seed 1; value = (next() >> 11) * 2^-53).
  const std::vector<double> expected = {6331357011769570.0, 4687676335253193.0, 5171084433360200.0};
  Random r(1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.uniform() * kTwo53, expected[i]);
  }
}

TEST(Random, SeededRunRepeats) {
  Random a(20240611);
  Random b(20240611);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(a.uniform(), b.uniform());
    ASSERT_EQ(a.normal(), b.normal());
    ASSERT_EQ(a.index(17), b.index(17));
  }
  EXPECT_EQ(a.permutation(50), b.permutation(50));

  // Re-seeding starts the sequence again, including a pending normal number.
  a.normal();
  a.seed(7);
  b.seed(7);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(a.normal(), b.normal());
}

TEST(Random, DifferentSeedsAndClockSeedsDiffer) {
  Random a(1);
  Random b(2);
  EXPECT_NE(a.uniform(), b.uniform());
  // Two clock-seeded sources made in the same instant still differ (the
  // chance of two equal 53-bit draws from different states is 2^-53).
  Random c;
  Random d;
  EXPECT_NE(c.uniform(), d.uniform());
}

TEST(Random, UniformIsInsideTheOpenIntervalWithMeanOneHalf) {
  Random r(99);
  constexpr int kDraws = 1000000;
  double sum = 0.0;
  double lo = 1.0;
  double hi = 0.0;
  for (int i = 0; i < kDraws; ++i) {
    const double u = r.uniform();
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
    // ceil(n * u) is a valid 1-based index for any n.
    const double pick = std::ceil(10.0 * u);
    ASSERT_GE(pick, 1.0);
    ASSERT_LE(pick, 10.0);
    sum += u;
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  // The mean of n uniforms has standard deviation sqrt(1/12 / n) = 2.9e-4
  // here; 5 standard deviations (1.5e-3) is never reached by chance in practice
  // (and the seed is fixed, so the test cannot flicker).
  EXPECT_NEAR(sum / kDraws, 0.5, 1.5e-3);
  // A million draws come within 1e-4 of both ends (probability of missing one
  // end is (1 - 1e-4)^1e6 = e^-100).
  EXPECT_LT(lo, 1e-4);
  EXPECT_GT(hi, 1.0 - 1e-4);
}

TEST(Random, NormalHasMeanZeroAndVarianceOne) {
  Random r(5);
  constexpr int kDraws = 1000000;
  double sum = 0.0;
  double sumSq = 0.0;
  int beyondTwo = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double z = r.normal();
    ASSERT_TRUE(std::isfinite(z));
    sum += z;
    sumSq += z * z;
    if (std::abs(z) > 2.0) ++beyondTwo;
  }
  const double mean = sum / kDraws;
  const double variance = sumSq / kDraws - mean * mean;
  // Standard errors: 1/sqrt(n) = 1e-3 for the mean, sqrt(2/n) = 1.4e-3 for the
  // variance; the tolerances are 5 standard errors.
  EXPECT_NEAR(mean, 0.0, 5e-3);
  EXPECT_NEAR(variance, 1.0, 7e-3);
  // P(|Z| > 2) = 0.0455 for a standard normal; the binomial standard error of
  // the fraction is 2.1e-4, the tolerance 5 of them.
  EXPECT_NEAR(static_cast<double>(beyondTwo) / kDraws, 0.0455, 1.05e-3);
}

TEST(Random, IndexCoversEveryValueAndNothingElse) {
  Random r(11);
  for (int n : {1, 2, 3, 7, 10, 100}) {
    SCOPED_TRACE(n);
    std::vector<int> counts(static_cast<std::size_t>(n), 0);
    const int draws = 200 * n;
    for (int i = 0; i < draws; ++i) {
      const int k = r.index(n);
      ASSERT_GE(k, 0);
      ASSERT_LT(k, n);
      ++counts[static_cast<std::size_t>(k)];
    }
    // Each value is expected 200 times (standard deviation at most 14); no
    // value may be missing.
    for (int c : counts) EXPECT_GT(c, 100);
  }
}

TEST(Random, IndexRejectsEmptyRange) {
  Random r(1);
  expectError([&] { r.index(0); }, "A random index needs a range of at least one value, got 0");
  expectError([&] { r.index(-3); }, "got -3");
}

TEST(Random, PermutationIsAPermutation) {
  Random r(3);
  for (int n : {0, 1, 2, 5, 40, 1000}) {
    SCOPED_TRACE(n);
    std::vector<int> p = r.permutation(n);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(n));
    std::sort(p.begin(), p.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], i);
  }
  expectError([&] { r.permutation(-1); }, "A random permutation needs a non-negative length");
}

TEST(Random, PermutationPutsEveryValueEverywhere) {
  // Over 6000 permutations of 3, each of the 6 orders is expected 1000 times
  // (standard deviation 29); a biased shuffle leaves some far off.
  Random r(8);
  std::vector<int> counts(6, 0);
  for (int i = 0; i < 6000; ++i) {
    const std::vector<int> p = r.permutation(3);
    ++counts[static_cast<std::size_t>(p[0] * 2 + (p[1] > p[2] ? 1 : 0))];
  }
  for (int c : counts) EXPECT_NEAR(c, 1000, 150);
}

}  // namespace
}  // namespace morvane

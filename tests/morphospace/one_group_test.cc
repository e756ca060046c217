// SPDX-License-Identifier: GPL-3.0-or-later
// One group's disparity: bootstrapped, size-corrected, and rarefied by
// landmarks.
#include "morphospace/one_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

// n specimens of k landmarks around an irregular polygon, with sizes 10..
Matrix group(int n, int k) {
  // Each row is one specimen: the x and y of each of the k landmarks in turn, then one more column
  // for the size, so 2k + 1 columns in all.
  Matrix x(n, 2 * k + 1);
  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < k; ++j) {
      // Angles are evenly spaced around the circle, one step of 2π/k per landmark.
      const double a = 6.283185307179586 * j / k;
      // The sin(3j) term makes the outline irregular, the same for every specimen. The cos term
      // depends on s, so specimens differ slightly in shape.
      const double r = 1 + 0.3 * std::sin(3.0 * j) + 0.04 * std::cos(1.1 * j + 2.3 * s);
      // A small jitter on x only. It depends on both specimen and landmark, so no two specimens
      // are rotations of each other.
      x(s, 2 * j) = r * std::cos(a) + 0.02 * std::sin(0.5 * s + j);
      x(s, 2 * j + 1) = r * std::sin(a);
    }
    // Sizes run 10, 11, 12, … so every specimen has a different size.
    x(s, 2 * k) = 10 + s;
  }
  return x;
}

TEST(OneGroup, TheDisparityDividesBySpecimensLessOne) {
  const Matrix x = group(7, 5);
  // The expected value is built by hand: take the first column of fullpdist on the consensus,
  // square it and sum it, then divide by n − 1 = 6.
  const Consensus c = getconsensuspcafull(x);
  const ColVector d = fullpdist(c.y, c.xpt).col(0);
  EXPECT_DOUBLE_EQ(oneGroupDisparity(x), d.squaredNorm() / 6);
  // Two copies of every specimen: the same spread, a divisor of 13.
  Matrix twice(14, 11);
  // Eigen's comma initialiser stacks x on top of itself, giving 14 rows of 2·5 + 1 = 11 columns.
  twice << x, x;
  // Every specimen is counted twice, so the sum of squares doubles and the divisor becomes 14 − 1
  // = 13. A tolerance is used because the consensus is recomputed on the doubled rows, and its
  // rounding can differ.
  EXPECT_NEAR(oneGroupDisparity(twice), d.squaredNorm() * 2 / 13, 1e-12);
  // A single specimen is refused, since n − 1 would be zero.
  expectError([&] { oneGroupDisparity(x.topRows(1)); },
              "The disparity of a group needs at least two specimens, got 1");
}

TEST(OneGroup, BootstrapsUseTheFloorAndCeilPositions) {
  const Matrix x = group(12, 6);
  const OneGroupBootstrap a = bootstrapOneGroup(x, 100, 9);
  // The same seed (9) gives the same draws, so the two runs' bounds must match exactly.
  const OneGroupBootstrap b = bootstrapOneGroup(x, 100, 9);
  // The observed value is the plain disparity of the whole group, not a statistic over the
  // replicates.
  EXPECT_EQ(a.observed, oneGroupDisparity(x));
  EXPECT_EQ(a.summary.replicates, 100);
  EXPECT_EQ(a.summary.lower, b.summary.lower);
  EXPECT_LT(a.summary.lower, a.summary.upper);
  EXPECT_GT(a.summary.standard, 0);
  // The size-corrected bootstrap takes an extra scalar, here std::log(12.0). Only the ordering of
  // its interval and a positive observed value are checked.
  const OneGroupBootstrap s = bootstrapOneGroupSizeCorrected(x, std::log(12.0), 100, 9);
  EXPECT_LT(s.summary.lower, s.summary.upper);
  EXPECT_GT(s.observed, 0);
}

// The one-group bootstraps and the rarefaction's bootstrap hand every
// replicate's drawn specimens, as they are in the group, to the
// re-estimation, and measure what it writes; the size-corrected one hands it
// the whole group.
TEST(OneGroup, ReestimationSeesTheDrawnSpecimensAndIsMeasured) {
  const Matrix x = group(12, 6);
  // The counter and flag are atomic, so they stay correct whichever thread runs the callback.
  std::atomic<int> calls{0};
  std::atomic<bool> wrong{false};
  const Reestimate looks = [&](std::span<const Eigen::Index> from,
                               std::span<const Eigen::Index> drawn, Matrix& rows) {
    ++calls;
    // `from` must hold all 12 specimens, and `drawn` must have one index per row handed over.
    bool ok = from.size() == 12 && drawn.size() == static_cast<std::size_t>(rows.rows());
    for (std::size_t i = 0; ok && i < drawn.size(); ++i) {
      // Row i must be exactly the group's specimen drawn[i], untouched. This is what "as they are
      // in the group" means.
      ok = drawn[i] >= 0 && drawn[i] < 12 && rows.row(Eigen::Index(i)) == x.row(drawn[i]);
    }
    if (!ok) wrong = true;
  };
  // A callback that only reads leaves every replicate value equal to a run without one.
  EXPECT_EQ(bootstrapOneGroup(x, 100, 9, {}, looks).summary.values,
            bootstrapOneGroup(x, 100, 9).summary.values);
  // Only the rarefaction's bootstrap calls the callback, once per replicate.
  EXPECT_EQ(rarefyOneGroup(x, 100, 9, {}, looks).bootstrap, rarefyOneGroup(x, 100, 9).bootstrap);
  bootstrapOneGroupSizeCorrected(x, std::log(12.0), 100, 9, {}, looks);
  // Three runs are given the callback, each with 100 replicates: 3 × 100 = 300 calls, one per
  // replicate.
  EXPECT_EQ(calls, 300);
  EXPECT_FALSE(wrong);
  // Every drawn specimen made the first: no spread left.
  const Reestimate flattens = [&](std::span<const Eigen::Index>, std::span<const Eigen::Index>,
                                  Matrix& rows) { rows = x.row(0).replicate(rows.rows(), 1); };
  // With identical rows, every replicate's disparity is zero up to rounding. This shows the value
  // is measured on what the callback wrote.
  EXPECT_LT(bootstrapOneGroup(x, 100, 9, {}, flattens).summary.values.cwiseAbs().maxCoeff(), 1e-12);
}

TEST(OneGroup, ReportsKeepTheirOwnPrecision) {
  OneGroupBootstrap r;
  r.observed = 0.0019768036123;
  // The fields are replicates, lower, upper, standard error, then an empty values vector.
  r.summary = {100, 0.00144218491, 0.0022732108, 0.000207097243, {}};
  // The plain report prints each number to eight significant digits, e.g. 0.0019768036123 becomes
  // 0.0019768036. Note the double space after "File".
  EXPECT_EQ(oneGroupReport(2, "gorm.txt", r),
            "For Group 2 from File  gorm.txt \n-------------------\n \n "
            "The distance-based (Foote) disparity was \n : 0.0019768036\n\n "
            "The 95 percent confidence interval for the disparity over the bootstraps was \n :  "
            "0.0014421849 to 0.0022732108\n\n "
            "The Standard Error for the disparity over the bootstraps was \n :  0.00020709724");
  // The size-corrected report rounds to four significant digits (0.0019768036 becomes 0.001977)
  // and adds a "Using Size Correction" line. It also puts three spaces before the standard error.
  EXPECT_EQ(oneGroupSizeCorrectedReport(2, "gorm.txt", r),
            "For Group 2 from File  gorm.txt \n------------------- \n Using Size Correction\n \n "
            "The distance-based (Foote) disparity was \n : 0.001977\n\n "
            "The 95 percent confidence interval for the disparity over the bootstraps was \n :  "
            "0.001442 to 0.002273\n\n "
            "The Standard Error for the disparity over the bootstraps was \n :   0.0002071");
}

TEST(Rarefaction, SubsetsTakeTheKeptLandmarksAndColumnOneLast) {
  const Matrix x = group(3, 4);
  // Landmarks are numbered from 1. Landmark 3 occupies columns 4 and 5, landmark 1 occupies
  // columns 0 and 1, and they come out in the order asked.
  const Matrix s = landmarkSubset(x, {3, 1});
  ASSERT_EQ(s.cols(), 5);
  EXPECT_EQ(s.col(0), x.col(4));
  EXPECT_EQ(s.col(1), x.col(5));
  EXPECT_EQ(s.col(2), x.col(0));
  EXPECT_EQ(s.col(3), x.col(1));
  // The fifth column of the subset is x's column 0, not the size column.
  EXPECT_EQ(s.col(4), x.col(0));
  // Both ends of the range 1 to 4 are enforced: 5 is above it and 0 below.
  expectError([&] { landmarkSubset(x, {5}); }, "Landmark 5 is not one of 1 to 4");
  expectError([&] { landmarkSubset(x, {0}); }, "Landmark 0 is not one of 1 to 4");
}

// Stages of r = 2 .. numlm / 2 landmarks left out, numlm subsets each.
TEST(Rarefaction, StagesByLandmarkCount) {
  // The stages are r = 2 up to numlm / 2 with integer division: 3 gives none, 4 and 5 give {2}, 6
  // gives {2, 3}, and 8 gives {2, 3, 4}.
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {3, {}}, {4, {2}}, {5, {2}}, {6, {2, 3}}, {8, {2, 3, 4}}};
  for (const auto& [numlm, stages] : cases) {
    SCOPED_TRACE(numlm);
    const Matrix x = group(9, numlm);
    const Rarefaction r = rarefyOneGroup(x, 100, 17);
    EXPECT_EQ(r.rval, stages);
    // rdist2 has one row per stage and one column per random subset, and there are numlm subsets
    // per stage.
    EXPECT_EQ(r.rdist2.rows(), static_cast<Eigen::Index>(stages.size()));
    EXPECT_EQ(r.rdist2.cols(), numlm);
    ASSERT_EQ(r.leaveOneOut.size(), numlm);
    EXPECT_EQ(r.observed, oneGroupDisparity(x));
    EXPECT_LE(r.lower, r.upper);
    // Leaving landmark i out is the disparity of the subset without it.
    std::vector<int> kept;
    // Landmarks 2 to numlm are kept, which is landmark 1 left out, matching leaveOneOut(0).
    for (int lm = 2; lm <= numlm; ++lm) kept.push_back(lm);
    EXPECT_EQ(r.leaveOneOut(0), oneGroupDisparity(landmarkSubset(x, kept)));
    // Every random subset keeps numlm - r landmarks: its value is that of one
    // of the subsets of that size (landmark order changes only rounding).
    for (std::size_t k = 0; k < stages.size(); ++k) {
      // For example, numlm 8 at stage 2 keeps 6 landmarks, so C(8, 6) = 28 subsets are possible.
      const int keep = numlm - stages[k];
      std::vector<double> possible;
      // Each bitmask with `keep` bits set is one subset. Bit lm − 1 stands for landmark lm.
      for (unsigned mask = 0; mask < (1u << numlm); ++mask) {
        if (std::popcount(mask) != keep) continue;
        std::vector<int> lms;
        for (int lm = 1; lm <= numlm; ++lm) {
          if (mask & (1u << (lm - 1))) lms.push_back(lm);
        }
        possible.push_back(oneGroupDisparity(landmarkSubset(x, lms)));
      }
      for (Eigen::Index j = 0; j < numlm; ++j) {
        const double v = r.rdist2(static_cast<Eigen::Index>(k), j);
        const bool found = std::any_of(possible.begin(), possible.end(),
                                       [v](double p) { return std::fabs(p - v) <= 1e-12 * p; });
        EXPECT_TRUE(found) << "stage " << stages[k] << " subset " << j << ": " << v;
      }
    }
  }
  // Two landmarks (five columns) fall below the three-landmark minimum.
  expectError([&] { rarefyOneGroup(group(9, 2), 100, 1); },
              "Landmark rarefaction needs at least three landmarks and the size column");
  // A single specimen fails with the disparity's own message.
  expectError([&] { rarefyOneGroup(group(1, 5), 100, 1); },
              "The disparity of a group needs at least two specimens, got 1");
}

TEST(Rarefaction, ASeedRepeatsTheRandomStages) {
  const Matrix x = group(9, 6);
  const Rarefaction a = rarefyOneGroup(x, 100, 5);
  const Rarefaction b = rarefyOneGroup(x, 100, 5);
  const Rarefaction c = rarefyOneGroup(x, 100, 6);
  // The same seed repeats both the random stages and the interval.
  EXPECT_EQ(a.rdist2, b.rdist2);
  EXPECT_EQ(a.lower, b.lower);
  EXPECT_NE(a.rdist2, c.rdist2);
  // Leaving one landmark out involves no randomness, so a different seed leaves it unchanged.
  EXPECT_EQ(a.leaveOneOut, c.leaveOneOut);
}

}  // namespace
}  // namespace morvane

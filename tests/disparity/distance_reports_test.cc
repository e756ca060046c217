// SPDX-License-Identifier: GPL-3.0-or-later
// Distances of one group and between two: counts, order and hand-worked cases.
#include "disparity/distance_reports.h"

#include <gtest/gtest.h>

#include <cmath>

#include "disparity_test_support.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::baseShape;
using testing::expectError;
using testing::scatteredGroup;

TEST(DistanceSummary, HandWorkedValues) {
  ColVector d(4);
  d << 0.3, 0.1, 0.4, 0.2;
  const DistanceSummary s = summariseDistances(d);
  EXPECT_DOUBLE_EQ(s.mean, 0.25);
  EXPECT_EQ(s.min, 0.1);
  EXPECT_EQ(s.max, 0.4);
  EXPECT_DOUBLE_EQ(s.rms, std::sqrt(0.3 / 4));  // (0.09 + 0.01 + 0.16 + 0.04) / 4
  EXPECT_DOUBLE_EQ(footeDisparity(d), 0.3 / 3);
  expectError([&] { summariseDistances(ColVector()); }, "There are no distances to summarise");
  expectError([&] { footeDisparity(d.head(1)); },
              "The distance-based disparity needs at least two configurations, got 1");
}

TEST(GroupDistances, AGroupOfTwoHasOnePairAndTheSumOfItsSquares) {
  const Matrix pair = scatteredGroup(baseShape(), {10, 12}, 0.3, 0);
  RowVector reference(17);
  reference << baseShape(), 999;
  const GroupToGrandMean d = groupToGrandMean(pair, pcaalign(reference));
  // A grand mean of other landmarks is refused, not read in part.
  expectError([&] { groupToGrandMean(pair.leftCols(15), pcaalign(reference)); },
              "The grand mean has 17 numbers where the group has 15");
  ASSERT_EQ(d.toGroup.size(), 2);
  EXPECT_DOUBLE_EQ(footeDisparity(d.toGroup),
                   d.toGroup(0) * d.toGroup(0) + d.toGroup(1) * d.toGroup(1));
  const ColVector within = withinGroupDistances(pair);
  ASSERT_EQ(within.size(), 1);
  const DistanceSummary s = summariseDistances(within);
  EXPECT_EQ(s.mean, within(0));
  EXPECT_EQ(s.min, within(0));
  EXPECT_EQ(s.max, within(0));
  EXPECT_DOUBLE_EQ(s.rms, within(0));
}

TEST(GroupDistances, EveryPairOnceInOrderWithTheLowerSpecimenAsReference) {
  const Matrix group = scatteredGroup(baseShape(), {10, 12, 9, 14, 11, 13}, 0.3, 1);
  const ColVector d = withinGroupDistances(group);
  ASSERT_EQ(d.size(), 6 * 5 / 2);
  const Matrix fitted = getconsensuspcafull(group).xpt;
  Eigen::Index at = 0;
  for (Eigen::Index i = 0; i < 6; ++i) {
    for (Eigen::Index j = i + 1; j < 6; ++j, ++at) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      EXPECT_DOUBLE_EQ(d(at), fullpdist(fitted.row(i), fitted.row(j))(0, 0));
    }
  }
}

TEST(GroupDistances, BetweenGroupsEverySpecimenAgainstEvery) {
  const Matrix a = scatteredGroup(baseShape(), {10, 12, 9}, 0.3, 2);
  const Matrix b = scatteredGroup(baseShape(), {20, 22, 21, 19}, 0.2, 3);
  EXPECT_EQ(betweenGroupDistances(a, b).size(), 12);
  // A group against itself includes each specimen against itself.
  const ColVector self = betweenGroupDistances(a, a);
  ASSERT_EQ(self.size(), 9);
  EXPECT_NEAR(self(0), 0.0, 1e-15);
  EXPECT_NEAR(self(4), 0.0, 1e-15);
  EXPECT_NEAR(self(8), 0.0, 1e-15);
}

}  // namespace
}  // namespace morvane

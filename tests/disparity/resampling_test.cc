// SPDX-License-Identifier: GPL-3.0-or-later
// Resampling of groups: ordinary and residual bootstrap replicates.
#include "disparity/resampling.h"

#include <gtest/gtest.h>

#include <cmath>

#include "disparity/groups.h"
#include "disparity_test_support.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::allometricGroup;
using testing::baseShape;
using testing::expectError;
using testing::scatteredGroup;

// Two generators from the same seed: the mirror replays the draws resampleRows makes, so each
// expected row is known. The one output matrix is reused across all 20 passes.
TEST(Resampling, RowsAreDrawnWithReplacementInDrawnOrder) {
  const Matrix group = scatteredGroup(baseShape(), {1, 2, 3, 4, 5, 6, 7}, 0.1, 0);
  Random random(3), mirror(3);
  Matrix out;
  for (int pass = 0; pass < 20; ++pass) {
    resampleRows(group, random, out);
    ASSERT_EQ(out.rows(), group.rows());
    for (Eigen::Index i = 0; i < out.rows(); ++i) {
      // A uniform draw u maps to a 1-based row ceil(7u); for example u = 0.5 gives 4, the fourth
      // row at index 3.
      const auto r = static_cast<Eigen::Index>(std::ceil(7 * mirror.uniform()));
      EXPECT_EQ(out.row(i), group.row(r - 1));
    }
  }
}

TEST(Resampling, AGroupOnItsAllometricLineGivesOneReplicate) {
  RowVector slope(16);
  for (Eigen::Index j = 0; j < 16; ++j) slope(j) = 0.05 * std::cos(0.8 * double(j));
  // Sizes out of order: the replicate holds the specimens sorted by size.
  const Matrix group = allometricGroup(baseShape(), slope, {30, 12, 55, 20, 41, 16});
  // The log of 25 is passed as the target, and the sizes are read from the group's own size
  // column.
  ResidualBootstrap prepared(group, std::log(25.0), SizeColumn::Own);
  Consensus first, other;
  Random random(11);
  prepared.draw(random, first);
  for (int pass = 0; pass < 10; ++pass) {
    // Drawing into a second Consensus keeps the first replicate for comparison.
    prepared.draw(random, other);
    // The residuals are 0 up to rounding, so every draw gives the same group.
    EXPECT_LT((other.y - first.y).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT((other.xpt - first.xpt).cwiseAbs().maxCoeff(), 1e-12);
  }
  // Column 16, after the 16 shape columns, holds the sizes; the smallest, 12, comes first.
  const ColVector sizes = first.xpt.col(16);
  EXPECT_TRUE(std::is_sorted(sizes.data(), sizes.data() + sizes.size()));
  EXPECT_EQ(sizes(0), 12);
  EXPECT_EQ(first.y(16), 999);
}

// Three generators on seed 5 give each call the same stream, so the named function and the
// prepared bootstrap can be compared exactly.
TEST(Resampling, TheNamedReplicatesMatchThePreparedOne) {
  const Matrix group = scatteredGroup(baseShape(), {11, 14, 9, 20, 17, 12}, 0.2, 1);
  const double XT = std::log(15.0);
  Random a(5), b(5), c(5);
  const Consensus named = BootMeanatXT2(group, XT, a);
  Consensus prepared;
  ResidualBootstrap(group, XT, SizeColumn::Own).draw(b, prepared);
  EXPECT_EQ(named.y, prepared.y);
  EXPECT_EQ(named.xpt, prepared.xpt);
  // The standardsize2 variant puts the target size in every row.
  const Consensus three = BootMeanatXT3(group, XT, c);
  // 15.0 is exp(XT), the target size written back in every row.
  for (Eigen::Index i = 0; i < three.xpt.rows(); ++i) EXPECT_DOUBLE_EQ(three.xpt(i, 16), 15.0);
  EXPECT_EQ(three.y, named.y);  // the size column does not enter the shapes
}

// One specimen is refused before any fit. Three equal sizes reach the straight-line fit's own
// refusal. checkSizesForRegression reports the group number it is given, here 4.
TEST(Resampling, ResidualBootstrapNeedsTwoSizes) {
  const Matrix one = scatteredGroup(baseShape(), {10}, 0.1, 0);
  const Matrix sameSize = scatteredGroup(baseShape(), {10, 10, 10}, 0.1, 0);
  Random random(1);
  expectError([&] { BootMeanatXT2(one, 1.0, random); },
              "A residual bootstrap needs at least two specimens, got 1");
  expectError([&] { BootMeanatXT2(sameSize, 1.0, random); },
              "A straight-line fit needs at least two different x values");
  expectError([&] { checkSizesForRegression(sameSize, 4); },
              "The specimens of group 4 are all of one centroid size");
  const Matrix zeroSize = scatteredGroup(baseShape(), {10, 0, 12}, 0.1, 0);
  // The zero size is the second specimen, counted from 1, and is printed with six decimals.
  expectError([&] { checkSizesForRegression(zeroSize, 2); },
              "Specimen 2 of group 2 has the centroid size 0.000000; sizes must be positive");
}

}  // namespace
}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/size_standardisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry_test_support.h"
#include "platform/error.h"

namespace morvane {
namespace {

using testing::expectError;

// Tolerance for results that are equal in exact arithmetic.
constexpr double kSizeRounding = 1e-12;

using Standardise = std::function<SizeStandardised(const MatrixRef&, const ColRef&, double)>;

// Five specimens, three variables and a size column; log sizes not evenly
// spread, variables with some allometry and some scatter.
Matrix sizedGroup() {
  Matrix x(5, 4);
  x << 1.0, 4.0, -2.0, 20.0,  //
      1.6, 3.1, -1.7, 26.0,   //
      2.1, 3.3, -1.1, 31.0,   //
      2.4, 2.2, -1.2, 44.0,   //
      3.3, 1.9, -0.4, 52.0;
  return x;
}

ColVector logSizes(const Matrix& x) { return x.col(x.cols() - 1).array().log(); }

TEST(StandardsizeTest, HandComputedLine) {
  // t = 0, 1, 2 with target 1: x = -1, 0, 1. Variable 1, 3, 2 has mean 2 and
  // slope ((-1)(-1) + 0 + (1)(0)) / 2 = 0.5, so the corrected values are
  // 1 + 0.5, 3, 2 - 0.5 and the line is {0.5, 2}.
  Matrix data(3, 2);
  data << 1, 5, 3, 6, 2, 7;
  const ColVector t = (ColVector(3) << 0, 1, 2).finished();
  const SizeStandardised r = standardsize(data, t, 1.0);
  EXPECT_NEAR(r.y(0, 0), 1.5, kSizeRounding);
  EXPECT_NEAR(r.y(1, 0), 3.0, kSizeRounding);
  EXPECT_NEAR(r.y(2, 0), 1.5, kSizeRounding);
  EXPECT_EQ(r.y.col(1), data.col(1));
  ASSERT_EQ(r.tvect.rows(), 1);
  EXPECT_NEAR(r.tvect(0, 0), 0.5, kSizeRounding);
  EXPECT_NEAR(r.tvect(0, 1), 2.0, kSizeRounding);
}

TEST(StandardsizeTest, Properties) {
  const Matrix data = sizedGroup();
  const ColVector t = logSizes(data);
  const double meanT = t.mean();
  const std::vector<double> targets = {std::log(30.0), t(2), meanT};
  for (double target : targets) {
    SCOPED_TRACE("target " + std::to_string(target));
    const SizeStandardised r = standardsize(data, t, target);
    const SizeStandardised r2 = standardsize2(data, t, target);
    // The two differ only in the size column.
    EXPECT_EQ(r.y.leftCols(3), r2.y.leftCols(3));
    EXPECT_EQ(r.tvect, r2.tvect);
    EXPECT_EQ(r.y.col(3), data.col(3));
    EXPECT_TRUE((r2.y.col(3).array() == std::exp(target)).all());
    // Least-squares lines pass through the means: the corrected column means
    // are the intercepts, the predictions at the target size.
    const RowVector means = r.y.leftCols(3).colwise().mean();
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(means(j), r.tvect(j, 1), kSizeRounding) << "column " << j;
    }
    // A specimen already at the target is left where it is.
    for (int i = 0; i < 5; ++i) {
      if (t(i) == target) {
        EXPECT_EQ(r.y.row(i).head(3), data.row(i).head(3));
      }
    }
    // At the mean log size the column means do not move.
    if (target == meanT) {
      const RowVector before = data.leftCols(3).colwise().mean();
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(means(j), before(j), kSizeRounding);
    }
  }
}

TEST(StandardsizeTest, ExactAllometryGivesIdenticalRows) {
  // Every variable an exact line in log size: all corrected rows are the
  // lines' values at the target.
  const ColVector t = logSizes(sizedGroup());
  const double target = std::log(35.0);
  Matrix data(5, 3);
  for (int i = 0; i < 5; ++i) data.row(i) << 2.0 + 3.0 * t(i), -1.0 - 0.5 * t(i), std::exp(t(i));
  const SizeStandardised r = standardsize(data, t, target);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(r.y(i, 0), 2.0 + 3.0 * target, kSizeRounding);
    EXPECT_NEAR(r.y(i, 1), -1.0 - 0.5 * target, kSizeRounding);
  }
}

TEST(StandardsizeTest, Errors) {
  const Matrix data = sizedGroup();
  const ColVector t = logSizes(data);
  const std::vector<std::pair<std::string, Standardise>> variants = {
      {"standardsize", standardsize}, {"standardsize2", standardsize2}};
  for (const auto& [name, standardise] : variants) {
    SCOPED_TRACE(name);
    expectError([&] { standardise(data, t.head(4), 0.0); },
                "size standardisation needs one log size per specimen: got 4 log sizes for 5 "
                "specimens");
    expectError([&] { standardise(Matrix(3, 0), ColVector::Zero(3), 0.0); },
                "size standardisation needs a size column, got data with no columns");
    // All specimens of one size: no line to fit (the line fit's own error).
    expectError([&] { standardise(data, ColVector::Constant(5, 3.0), 3.0); },
                "at least two different sizes to fit a line");
  }
}

}  // namespace
}  // namespace morvane

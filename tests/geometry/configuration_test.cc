// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry_test_support.h"
#include "platform/error.h"

namespace morvane {
namespace {

using testing::expectError;
using testing::kNaN;
using testing::rowOf;

// Reads values as a Matrix in Matrix's own storage order and copies it out. The row count is
// values.size() / cols, rounded down, so 7 values with cols 3 give 2 rows and the seventh value is
// never read.
Matrix rowsOf(Eigen::Index cols, const std::vector<double>& values) {
  return Eigen::Map<const Matrix>(values.data(), static_cast<Eigen::Index>(values.size()) / cols,
                                  cols);
}

// Compares the stored bits rather than using ==, so a NaN matches itself and -0.0 does not match
// 0.0. The trailing-number checks need both of these.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The row width decides which columns are landmarks. An odd width leaves its last number out as
// the size: the square's 99 does not move the centroid (1,1). An even width uses every column:
// {1,2,3,4} is (1,2) and (3,4), so the centroid is (2,3).
TEST(CentposTest, KnownAnswers) {
  struct Case {
    std::string name;
    std::vector<double> row;
    double cx, cy;
  };
  const std::vector<Case> cases = {
      {"square with its size", {0, 0, 2, 0, 2, 2, 0, 2, 99}, 1, 1},
      {"even width: every column is a coordinate", {1, 2, 3, 4}, 2, 3},
      {"one landmark", {5, -7, 1}, 5, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Eigen::RowVector2d cp = centpos(rowOf(c.row));
    EXPECT_DOUBLE_EQ(cp(0), c.cx);
    EXPECT_DOUBLE_EQ(cp(1), c.cy);
  }
}

// If 1e6 were counted as an x coordinate, it would pull the first mean far from the landmarks.
// Equality with the six-column head shows the seventh number is ignored.
TEST(CentposTest, TrailingNumberNeverEnters) {
  const RowVector row = rowOf({3.5, -1.25, 8, 2, -4, 6.5, 1e6});
  EXPECT_EQ(centpos(row), centpos(row.head(6)));
}

// A row of width 0 or 1 holds no landmark, and the centroid comes back NaN in both coordinates
// rather than raising an error.
TEST(CentposTest, NoLandmarkGivesNaN) {
  for (const RowVector& row : {RowVector(0), rowOf({4.0})}) {
    const Eigen::RowVector2d cp = centpos(row);
    EXPECT_TRUE(std::isnan(cp(0)) && std::isnan(cp(1)));
  }
}

TEST(CentsizeTest, KnownAnswersPerRow) {
  // Triangle (0,0) (2,0) (1,3): centroid (1,1), squared distances 2 + 2 + 4.
  // Triangle (0,0) (2,0) (2,2): centroid (4/3, 2/3), squares 20/9 + 8/9 + 20/9.
  // Coincident landmarks: 0. The trailing number never enters.
  const Matrix x = rowsOf(7, {0, 0, 2, 0, 1, 3, 7,   //
                              0, 0, 2, 0, 2, 2, -1,  //
                              4, 4, 4, 4, 4, 4, 7});
  const ColVector s = centsize(x);
  ASSERT_EQ(s.size(), 3);
  EXPECT_DOUBLE_EQ(s(0), std::sqrt(8.0));
  EXPECT_DOUBLE_EQ(s(1), std::sqrt(16.0 / 3.0));
  EXPECT_EQ(s(2), 0.0);
  // Zero rows give an empty size vector, not an error.
  EXPECT_EQ(centsize(Matrix(0, 7)).size(), 0);
}

// seq(0, 7, 2) picks the four x columns and seq(1, 7, 2) the four y columns, so column 8 stays
// put. The scaled row multiplies column 8 as well, and the size must still scale by exactly 2.5.
TEST(CentsizeTest, TranslationInvariantAndScaleEquivariant) {
  const RowVector row = rowOf({3.5, -1.25, 8, 2, -4, 6.5, 1, 1, 10});
  RowVector moved = row;
  moved(Eigen::seq(0, 7, 2)).array() += 17.0;
  moved(Eigen::seq(1, 7, 2)).array() -= 4.0;
  const RowVector scaled = row * 2.5;
  EXPECT_NEAR(centsize(moved)(0), centsize(row)(0), 1e-13);
  EXPECT_NEAR(centsize(scaled)(0), 2.5 * centsize(row)(0), 1e-13);
}

// The trailing values include -0.0 and NaN, which EXPECT_EQ cannot compare by their bits. Each
// must come through centerref unchanged.
TEST(CenterrefTest, CentresScalesAndKeepsTrailingBits) {
  const std::vector<double> trailing = {235.1797185, 999, -0.0, kNaN};
  for (double t : trailing) {
    SCOPED_TRACE(t);
    const Matrix x = rowsOf(7, {0, 0, 2, 0, 1, 3, t});
    const Matrix c = centerref(x);
    // Centred triangle (-1,-1) (1,-1) (0,2) divided by sqrt(8).
    const double r = std::sqrt(8.0);
    const std::vector<double> expected = {-1 / r, -1 / r, 1 / r, -1 / r, 0, 2 / r};
    for (int j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(c(0, j), expected[j]) << "column " << j;
    EXPECT_TRUE(sameBits(c(0, 6), t));
  }
}

// Width 5 gives two landmarks, both at (3,3), so the centroid size is 0. Every coordinate becomes
// NaN, while the trailing 40 is still copied.
TEST(CenterrefTest, CoincidentLandmarksGiveNaN) {
  const Matrix c = centerref(rowsOf(5, {3, 3, 3, 3, 40}));
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isnan(c(0, j)));
  EXPECT_EQ(c(0, 4), 40.0);
}

TEST(CenterrefTest, EvenWidthLeavesLastLandmarkZero) {
  // The centring loop runs to floor((n - 1) / 2) landmarks; with an even
  // width the last one stays 0 (and is then overwritten in its y column by
  // the copied trailing number).
  const Matrix c = centerref(rowsOf(4, {0, 0, 2, 2}));
  // Centroid (1, 1); first landmark (-1, -1); sizes over (-1,-1) and (0,0):
  // centroid (-0.5, -0.5), size sqrt(4 * 0.25) = 1.
  EXPECT_DOUBLE_EQ(c(0, 0), -1.0);
  EXPECT_DOUBLE_EQ(c(0, 1), -1.0);
  EXPECT_EQ(c(0, 2), 0.0);
  EXPECT_EQ(c(0, 3), 2.0);
}

// Width 7 holds three landmarks. The even columns form the x row, the odd columns form the y row,
// and the seventh number is dropped.
TEST(VertxyTest, WidthSevenGivesTwoByThree) {
  const Eigen::Matrix<double, 2, Eigen::Dynamic> v = vertxy(rowOf({1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(v.cols(), 3);
  EXPECT_EQ(v.row(0), RowVector(rowOf({1, 3, 5})));
  EXPECT_EQ(v.row(1), RowVector(rowOf({2, 4, 6})));
}

// Log sizes are 0, 1 and 3. Each output row holds a slope and then an intercept for one non-size
// column, so row 0 should read 2 then 1, and row 1 -0.5 then 3.
TEST(GrowveceqTest, RecoversExactLinesOnLogSize) {
  // Column 0 = 2 log s + 1, column 1 = -0.5 log s + 3, at sizes e^0, e^1, e^3.
  const std::vector<double> t = {0, 1, 3};
  Matrix x(3, 3);
  for (int i = 0; i < 3; ++i) x.row(i) << 2 * t[i] + 1, -0.5 * t[i] + 3, std::exp(t[i]);
  const Matrix g = growveceq(x);
  ASSERT_EQ(g.rows(), 2);
  ASSERT_EQ(g.cols(), 2);
  EXPECT_NEAR(g(0, 0), 2.0, 1e-13);
  EXPECT_NEAR(g(0, 1), 1.0, 1e-13);
  EXPECT_NEAR(g(1, 0), -0.5, 1e-13);
  EXPECT_NEAR(g(1, 1), 3.0, 1e-13);
}

// The two rows of size 1 keep their input order, 20 before 40, which shows the sort is stable.
TEST(SortsizeTest, AscendingAndStable) {
  // Sizes 3, 1, 2, 1 come back as the second, fourth, third and first rows.
  const Matrix x = rowsOf(3, {10, 11, 3,  //
                              20, 21, 1,  //
                              30, 31, 2,  //
                              40, 41, 1});
  const Matrix expected = rowsOf(3, {20, 21, 1,  //
                                     40, 41, 1,  //
                                     30, 31, 2,  //
                                     10, 11, 3});
  EXPECT_EQ(sortsize(x), expected);
  EXPECT_EQ(sortsize(Matrix(0, 3)).rows(), 0);
}

TEST(ConfigurationErrorsTest, TypeAndMessage) {
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"centerref without columns", [] { centerref(Matrix(2, 0)); },
       "cannot centre specimens that have no columns"},
      {"sortsize without columns", [] { sortsize(Matrix(2, 0)); },
       "cannot order specimens by size: the data have no size column"},
      {"growveceq without columns", [] { growveceq(Matrix(2, 0)); },
       "cannot regress on log size: the data have no size column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(c.call, c.message);
  }
}

// Both rows have size 5, so every log size is the same and no line on log size can be fitted.
TEST(ConfigurationErrorsTest, GrowveceqNeedsTwoDistinctSizes) {
  expectError([] { growveceq(rowsOf(3, {1, 2, 5, 3, 4, 5})); }, "at least two different x values");
}

}  // namespace
}  // namespace morvane

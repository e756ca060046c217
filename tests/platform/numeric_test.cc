// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numeric.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;
using testing::kInf;
using testing::kNaN;

// Results of a handful of additions and divisions on small exact inputs: a few
// ulps of slack.
constexpr double kTight = 1e-12;

Matrix make(int rows, int cols, std::vector<double> values) {
  Matrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = values[static_cast<std::size_t>(i * cols + j)];
  return m;
}

RowVector row(std::vector<double> values) {
  return make(1, static_cast<int>(values.size()), values);
}

ColVector col(std::vector<double> values) {
  return Eigen::Map<ColVector>(values.data(), static_cast<Eigen::Index>(values.size()));
}

void expectNear(const Matrix& actual, const Matrix& expected, double tol) {
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.cols(), expected.cols());
  for (Eigen::Index i = 0; i < actual.rows(); ++i)
    for (Eigen::Index j = 0; j < actual.cols(); ++j)
      EXPECT_NEAR(actual(i, j), expected(i, j), tol) << "at (" << i << ", " << j << ")";
}

struct StatCase {
  std::string name;
  Matrix x;
  RowVector mean;
  RowVector stdev;
};

TEST(Numeric, MeanAndStdevFollowTheRuntimeShapes) {
  const std::vector<StatCase> cases = {
      // Per column: columns (1 3 5) and (2 4 9).
      {"matrix", make(3, 2, {1, 2, 3, 4, 5, 9}), row({3, 5}), row({2, std::sqrt(13.0)})},
      // A single row is one vector: 2 4 4 4 5 5 7 9 has mean 5 and squared
      // deviations summing to 32, so the n - 1 deviation is sqrt(32 / 7).
      {"single row", row({2, 4, 4, 4, 5, 5, 7, 9}), row({5}), row({std::sqrt(32.0 / 7.0)})},
      // A column is a matrix of several rows with one column.
      {"single column", make(3, 1, {1, 2, 6}), row({3}), row({std::sqrt(7.0)})},
      {"one value", make(1, 1, {4.5}), row({4.5}), row({0})},
      // Far from zero: a one-pass formula loses every digit here.
      {"large offset", make(3, 1, {1e9 + 1, 1e9 + 2, 1e9 + 3}), row({1e9 + 2}), row({1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(mean(c.x), c.mean, kTight * std::max(1.0, c.mean.cwiseAbs().maxCoeff()));
    expectNear(stdev(c.x), c.stdev, kTight);
  }
}

TEST(Numeric, MeanOfEmptyMatrixThrows) {
  expectError([] { mean(Matrix(0, 3)); }, "of an empty matrix is not defined");
  expectError([] { stdev(Matrix(2, 0)); }, "of an empty matrix is not defined");
}

TEST(Numeric, CovarianceWithBothDivisors) {
  // Columns a = 1 2 3 4 and b = 2a: sum of squared deviations of a is 5, of b
  // 20, cross products 10.
  const Matrix x = make(4, 2, {1, 2, 2, 4, 3, 6, 4, 8});
  expectNear(cov(x), make(2, 2, {5.0 / 3, 10.0 / 3, 10.0 / 3, 20.0 / 3}), kTight);
  expectNear(cov(x, true), make(2, 2, {5.0 / 4, 10.0 / 4, 10.0 / 4, 20.0 / 4}), kTight);
}

TEST(Numeric, CovarianceOfSingleRowIsZero) {
  expectNear(cov(row({1, 2, 3})), Matrix::Zero(3, 3), 0.0);
  expectNear(cov(row({1, 2, 3}), true), Matrix::Zero(3, 3), 0.0);
  expectError([] { cov(Matrix(0, 2)); }, "The covariance of a matrix with no rows");
}

TEST(Numeric, CovarianceIsInvariantToTranslation) {
  const Matrix x = make(4, 3, {1, 0, 2, 3, 1, 1, 0, 5, 2, 2, 2, 7});
  const Matrix shifted = x.rowwise() + row({100, -50, 1e4});
  expectNear(cov(shifted), cov(x), 1e-9);
}

TEST(Numeric, Trace) {
  EXPECT_DOUBLE_EQ(trace(make(2, 2, {1, 2, 3, 4})), 5.0);
  EXPECT_DOUBLE_EQ(trace(make(1, 1, {7})), 7.0);
  expectError([] { trace(make(1, 2, {1, 2})); }, "needs a square matrix, got 1");
}

TEST(Numeric, SortColumnsEachOnItsOwnNaNLast) {
  const Matrix x = make(3, 2, {3, kNaN, 1, 2, 2, -1});
  const Matrix s = sortColumns(x);
  EXPECT_EQ(s(0, 0), 1);
  EXPECT_EQ(s(1, 0), 2);
  EXPECT_EQ(s(2, 0), 3);
  EXPECT_EQ(s(0, 1), -1);
  EXPECT_EQ(s(1, 1), 2);
  EXPECT_TRUE(std::isnan(s(2, 1)));
}

TEST(Numeric, SortAscending) {
  const ColVector s = sortAscending(col({kNaN, 3, kInf, -kInf, kNaN, 0, -2}));
  const std::vector<double> expected = {-kInf, -2, 0, 3, kInf};
  ASSERT_EQ(s.size(), 7);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(s(static_cast<Eigen::Index>(i)), expected[i]);
  EXPECT_TRUE(std::isnan(s(5)));
  EXPECT_TRUE(std::isnan(s(6)));
  EXPECT_EQ(sortAscending(ColVector(0)).size(), 0);
}

struct LineCase {
  std::string name;
  ColVector x;
  ColVector y;
  double slope;
  double intercept;
  double tol;
};

TEST(Numeric, Polyfit1KnownLines) {
  const std::vector<LineCase> cases = {
      {"exact line", col({-1, 0, 2, 5}), col({1, 3, 7, 13}), 2, 3, kTight},
      // By hand: xm = 1, ym = 7/3, Sxx = 2, Sxy = 3, so slope 3/2 and
      // intercept 7/3 - 3/2 = 5/6.
      {"scattered", col({0, 1, 2}), col({1, 2, 4}), 1.5, 5.0 / 6.0, kTight},
      {"two points", col({2, 4}), col({1, 0}), -0.5, 2, kTight},
      // Large, close x values (as in log sizes of similar specimens): the
      // centred formula keeps the slope and intercept (here every centred sum
      // is exact); the tolerance allows for rounding of 1e8-sized values.
      {"large offset", col({1e8, 1e8 + 1, 1e8 + 2, 1e8 + 3}),
       col({2e8 + 3, 2e8 + 5, 2e8 + 7, 2e8 + 9}), 2, 3, 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Line line = polyfit1(c.x, c.y);
    EXPECT_NEAR(line.slope, c.slope, c.tol);
    EXPECT_NEAR(line.intercept, c.intercept, c.tol);
  }
}

TEST(Numeric, Polyfit1RejectsDegenerateInput) {
  expectError([] { polyfit1(col({2, 2, 2}), col({1, 2, 3})); }, "at least two different x values");
  expectError([] { polyfit1(col({2}), col({1})); }, "at least two different x values");
  expectError([] { polyfit1(ColVector(0), ColVector(0)); }, "at least two different x values");
  expectError([] { polyfit1(col({1, 2}), col({1, 2, 3})); }, "as many y values as x values");
}

TEST(StackRows, StacksInOrderAndRefusesMixedWidths) {
  Matrix a(2, 3), b(1, 3);
  a << 1, 2, 3, 4, 5, 6;
  b << 7, 8, 9;
  Matrix expected(3, 3);
  expected << 1, 2, 3, 4, 5, 6, 7, 8, 9;
  EXPECT_EQ(stackRows({a, b}), expected);
  EXPECT_EQ(stackRows({}).size(), 0);
  expectError([&] { stackRows({a, Matrix(1, 2)}); }, "cannot stack rows of");
}

}  // namespace
}  // namespace morvane

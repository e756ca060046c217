// SPDX-License-Identifier: GPL-3.0-or-later
// The dense decompositions on known answers: inverses, solutions and
// eigen-decompositions worked by hand, both sides of the size up to which the
// kept solvers work in fixed storage, and the refusals.
#include "platform/dense.h"

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/numeric.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;
using testing::kInf;
using testing::kNaN;

// Results of a handful of operations on small exact inputs: a few ulps of
// slack.
constexpr double kFewUlps = 1e-12;

Matrix rowsOf(int rows, int cols, std::vector<double> values) {
  Matrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = values[static_cast<std::size_t>(i * cols + j)];
  return m;
}

// A symmetric, diagonally dominant matrix of size n: well conditioned, so its
// inverse and eigenvectors are accurate to rounding.
Matrix dominant(int n) {
  Matrix a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = i == j ? 2.0 * n : 1.0 / (1.0 + i + j);
  return a;
}

TEST(DenseSolvers, InverseKnownAnswer) {
  // det = 4 * 6 - 7 * 2 = 10; the inverse is the adjugate over 10.
  DenseSolvers solvers;
  const Matrix i = solvers.inverse(rowsOf(2, 2, {4, 7, 2, 6}));
  EXPECT_LT((i - rowsOf(2, 2, {0.6, -0.7, -0.2, 0.4})).cwiseAbs().maxCoeff(), kFewUlps);
}

// 67 is the largest size kept in fixed storage, 68 the smallest beyond it; a
// size after another in the same solvers.
TEST(DenseSolvers, InverseTimesMatrixIsIdentityOnBothSidesOfTheFixedSize) {
  DenseSolvers solvers;
  for (const int n : {5, 67, 68, 5}) {
    SCOPED_TRACE(n);
    const Matrix a = dominant(n);
    const Matrix i = solvers.inverse(a);
    EXPECT_LT((a * i - Matrix::Identity(n, n)).cwiseAbs().maxCoeff(), kFewUlps);
  }
}

TEST(DenseSolvers, InverseOfSingularMatrixIsInf) {
  DenseSolvers solvers;
  const Matrix i = solvers.inverse(rowsOf(2, 2, {1, 2, 2, 4}));
  for (Eigen::Index k = 0; k < i.size(); ++k) EXPECT_EQ(i.data()[k], kInf);
  expectError(
      [&] {
        solvers.inverse(rowsOf(2, 3, {1, 2, 3, 4, 5, 6}));
      },
      "The inverse needs a square matrix, got 2 x 3");
}

// The kept solvers and the one-off eigSymmetric give eigenpairs of the
// matrix, ascending, on both sides of 64, the largest size kept fixed.
TEST(DenseSolvers, EigSymmetricGivesAscendingEigenpairs) {
  DenseSolvers solvers;
  for (const int n : {3, 64, 65}) {
    SCOPED_TRACE(n);
    const Matrix a = dominant(n);
    ColVector values;
    Matrix vectors;
    solvers.eigSymmetric(a, "the test matrix", values, vectors);
    const SymmetricEigen once = eigSymmetric(a);
    for (const auto& [v, V] : {std::pair{values, vectors}, std::pair{once.values, once.vectors}}) {
      ASSERT_EQ(v.size(), n);
      EXPECT_LT((a * V - V * v.asDiagonal()).cwiseAbs().maxCoeff(), 1e-11);
      EXPECT_LT((V.transpose() * V - Matrix::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-12);
      for (Eigen::Index k = 1; k < n; ++k) EXPECT_LE(v(k - 1), v(k));
      EXPECT_NEAR(v.sum(), trace(a), 1e-10);
    }
  }
}

TEST(EigSymmetric, KnownAnswers) {
  // [2 1; 1 2] has eigenvalues 1 and 3 with eigenvectors (1, -1) and (1, 1).
  const SymmetricEigen e = eigSymmetric(rowsOf(2, 2, {2, 1, 1, 2}));
  ASSERT_EQ(e.values.size(), 2);
  EXPECT_NEAR(e.values(0), 1, kFewUlps);
  EXPECT_NEAR(e.values(1), 3, kFewUlps);
  EXPECT_NEAR(std::abs(e.vectors(0, 1)), std::sqrt(0.5), kFewUlps);

  Eigen::Matrix2d a;
  a << 2, 1, 1, 2;
  const SymmetricEigen2 e2 = eigSymmetric2(a);
  EXPECT_NEAR(e2.values(0), 1, kFewUlps);
  EXPECT_NEAR(e2.values(1), 3, kFewUlps);
  EXPECT_NEAR(std::abs(e2.vectors(0, 1)), std::sqrt(0.5), kFewUlps);
  EXPECT_NEAR(std::abs(e2.vectors(1, 1)), std::sqrt(0.5), kFewUlps);
  EXPECT_EQ(eigenvaluesSymmetric(a), e2.values);
  EXPECT_EQ(eigSymmetric(MatrixRef(Matrix(0, 0))).values.size(), 0);

  // The eigenvalues alone: those of the whole decomposition.
  const Matrix b = rowsOf(3, 3, {4, 1, 0.5, 1, 3, -1, 0.5, -1, 2});
  const ColVector alone = symmetricEigenvalues(b);
  const ColVector whole = eigSymmetric(b).values;
  ASSERT_EQ(alone.size(), 3);
  for (Eigen::Index i = 0; i < 3; ++i) EXPECT_NEAR(alone(i), whole(i), kFewUlps);
  EXPECT_NEAR(alone.sum(), 9, kFewUlps);  // the trace
  EXPECT_EQ(symmetricEigenvalues(MatrixRef(Matrix(0, 0))).size(), 0);
}

TEST(EigSymmetric, Refusals) {
  expectError([] { eigSymmetric(rowsOf(1, 2, {1, 2})); }, "needs a square matrix");
  expectError([] { eigSymmetric(rowsOf(2, 2, {1, kNaN, kNaN, 1})); }, "(it holds Inf or NaN)");
  expectError([] { symmetricEigenvalues(rowsOf(1, 2, {1, 2})); }, "needs a square matrix");
  expectError(
      [] {
        symmetricEigenvalues(rowsOf(2, 2, {1, kNaN, kNaN, 1}));
      },
      "(it holds Inf or NaN)");
  DenseSolvers solvers;
  ColVector values;
  Matrix vectors;
  expectError(
      [&] {
        solvers.eigSymmetric(rowsOf(1, 2, {1, 2}), "it", values, vectors);
      },
      "needs a square matrix");
}

// [2 i; -i 2] has eigenvalues 1 and 3; the eigenvector of 3 is (1, -i) / sqrt 2
// up to its phase.
TEST(DominantEigenvector, HermitianKnownAnswer) {
  using namespace std::complex_literals;
  Eigen::MatrixXcd h(2, 2);
  h << 2.0, 1i, -1i, 2.0;
  const Eigen::VectorXcd v = dominantEigenvector(h);
  EXPECT_NEAR(v.norm(), 1.0, kFewUlps);
  EXPECT_LT((h * v - 3.0 * v).norm(), kFewUlps);
  EXPECT_NEAR(std::abs(v(1) / v(0) + 1i), 0.0, kFewUlps);
}

// [4 7; 2 6] x = b for b = a (1, 2)' and a (-1, 3)': x is given back.
TEST(SolveLu, KnownAnswersByEitherPivoting) {
  const Matrix a = rowsOf(2, 2, {4, 7, 2, 6});
  Eigen::Matrix<double, Eigen::Dynamic, 2> x(2, 2);
  x << 1, -1, 2, 3;
  const Eigen::Matrix<double, Eigen::Dynamic, 2> b = a * x;
  EXPECT_LT((solveFullPivLu(a, b) - x).cwiseAbs().maxCoeff(), kFewUlps);
  EXPECT_LT((solvePartialPivLu(a, Matrix(b)) - Eigen::MatrixXd(x)).cwiseAbs().maxCoeff(), kFewUlps);
}

TEST(SolveSemidefinite, FullRankAndTheMinimumNormSolution) {
  struct Case {
    std::string name;
    Eigen::MatrixXd a;
    Eigen::MatrixXd b;
    Eigen::MatrixXd x;
  };
  Eigen::MatrixXd spd(2, 2), ones(2, 2), b1(2, 1), x1(2, 1), b2(2, 1), x2(2, 1);
  spd << 4, 2, 2, 3;
  b1 << 8, 8;  // spd (1, 2)'
  x1 << 1, 2;
  ones << 1, 1, 1, 1;
  b2 << 2, 2;  // every x with x1 + x2 = 2; the shortest is (1, 1)
  x2 << 1, 1;
  const std::vector<Case> cases = {{"of full rank, by LDLT", spd, b1, x1},
                                   {"singular, the minimum-norm one", ones, b2, x2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT((solveSemidefinite(c.a, c.b) - c.x).cwiseAbs().maxCoeff(), kFewUlps);
  }
}

}  // namespace
}  // namespace morvane

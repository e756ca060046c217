// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "geometry_test_support.h"
#include "platform/error.h"

namespace morvane {
namespace {

using testing::expectError;

using Complex = std::complex<double>;
using CVector = std::vector<Complex>;

// Tolerance for results that are equal in exact arithmetic.
constexpr double kDistanceRounding = 1e-14;

// Landmarks as complex numbers and back; `size` is the trailing number.
RowVector rowOf(const CVector& z, double size) {
  RowVector row(2 * z.size() + 1);
  for (std::size_t j = 0; j < z.size(); ++j) {
    row(2 * j) = z[j].real();
    row(2 * j + 1) = z[j].imag();
  }
  row(row.size() - 1) = size;
  return row;
}

Complex dot(const CVector& a, const CVector& b) {  // a* . b
  Complex s = 0.0;
  for (std::size_t j = 0; j < a.size(); ++j) s += std::conj(a[j]) * b[j];
  return s;
}

CVector centredUnit(CVector z) {
  Complex mean = 0.0;
  for (const Complex& v : z) mean += v;
  mean /= static_cast<double>(z.size());
  for (Complex& v : z) v -= mean;
  const double norm = std::sqrt(dot(z, z).real());
  for (Complex& v : z) v /= norm;
  return z;
}

// A centred unit reference w, and a centred unit v with w* v = 0 (v is
// neither w nor w turned). cos(rho) w + sin(rho) v is a specimen at exactly
// the Procrustes angle rho from w.
const CVector kW =
    centredUnit({{0.3, 1.9}, {2.2, 0.1}, {4.1, 1.2}, {3.7, 3.3}, {1.8, 4.4}, {-0.6, 3.1}});
const CVector kV = [] {
  CVector u = centredUnit({{1, 0}, {0, 0}, {0, 2}, {1, 1}, {3, 0}, {0, 1}});
  const Complex p = dot(kW, u);
  for (std::size_t j = 0; j < u.size(); ++j) u[j] -= p * kW[j];
  return centredUnit(u);
}();

RowVector atAngle(double rho, Complex a, Complex b, double size) {
  CVector z(kW.size());
  for (std::size_t j = 0; j < z.size(); ++j)
    z[j] = a * (std::cos(rho) * kW[j] + std::sin(rho) * kV[j]) + b;
  return rowOf(z, size);
}

TEST(DistanceTest, ClosedFormsForTheProcrustesAngle) {
  // Against a centred reference of unit size, fullpdist = sin(rho) and
  // pdisthds = 2 sin(rho / 2), whatever the specimen's position, size and
  // turn; against a reference of size s, fullpdist = s sin(rho).
  const std::vector<double> angles = {0.0, 1e-3, 0.05, 0.4, 1.2};
  const std::vector<std::pair<Complex, Complex>> placements = {
      {1.0, 0.0}, {std::polar(35.0, 2.0), {120.0, -40.0}}, {std::polar(0.3, -0.7), 1.0}};
  for (double rho : angles) {
    for (const auto& [a, b] : placements) {
      SCOPED_TRACE("rho " + std::to_string(rho) + ", scale " + std::to_string(std::abs(a)));
      const RowVector specimen = atAngle(rho, a, b, 42.0);
      const double tol = kDistanceRounding * (1.0 + std::abs(b) / std::abs(a));
      const Matrix full = fullpdist(rowOf(kW, 999.0), specimen);
      const Matrix partial = pdisthds(rowOf(kW, 999.0), specimen);
      EXPECT_NEAR(full(0, 0), std::sin(rho), tol);
      EXPECT_NEAR(partial(0, 0), 2.0 * std::sin(rho / 2.0), tol);
      if (rho > 0.0) {
        EXPECT_GT(partial(0, 0), full(0, 0));  // equal only at distance 0
      }
      EXPECT_EQ(full(0, 1), 42.0);
      EXPECT_EQ(partial(0, 1), 42.0);
      EXPECT_NEAR(fullpdist(2.5 * rowOf(kW, 1.0), specimen)(0, 0), 2.5 * std::sin(rho), 2.5 * tol);
    }
  }
}

TEST(DistanceTest, ReferenceOffsetAddsToEveryDifference) {
  // The fitted specimens are centred and the reference is used as passed: an
  // offset (a, b) of the reference adds k (a^2 + b^2) to the squared full
  // distance (the fit itself does not change).
  const double rho = 0.3;
  const Complex offset(0.2, -0.1);
  CVector moved = kW;
  for (Complex& v : moved) v += offset;
  const double k = static_cast<double>(kW.size());
  const double expected = std::sqrt(std::sin(rho) * std::sin(rho) + k * std::norm(offset));
  EXPECT_NEAR(fullpdist(rowOf(moved, 0.0), atAngle(rho, 1.0, 0.0, 1.0))(0, 0), expected,
              kDistanceRounding);
}

TEST(DistanceTest, RowsInInputOrderWithTheirTrailingNumbers) {
  Matrix x(3, 13);
  x << atAngle(0.2, 2.0, 1.0, 999.0), atAngle(0.0, 1.0, 0.0, 31.5), atAngle(0.7, -1.0, 3.0, 7.0);
  const RowVector ref = rowOf(kW, 999.0);
  const std::vector<std::pair<std::string, std::function<Matrix(const RowRef&, const MatrixRef&)>>>
      distances = {{"fullpdist", fullpdist}, {"pdisthds", pdisthds}};
  for (const auto& [name, distance] : distances) {
    SCOPED_TRACE(name);
    const Matrix p = distance(ref, x);
    ASSERT_EQ(p.rows(), 3);
    ASSERT_EQ(p.cols(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.row(i), distance(ref, x.row(i)).row(0));
    EXPECT_EQ(p.col(1), x.col(12));
  }
  EXPECT_NEAR(fullpdist(ref, x)(1, 0), 0.0, kDistanceRounding);
}

TEST(PairwisefullTest, OrderedByFirstGroupThenSecond) {
  // 3 x 4 specimens: 12 rows; row i * 4 + j is specimen i of data1 (after its
  // fit onto data1's own consensus) against specimen j of data2.
  Matrix data1(3, 13);
  data1 << atAngle(0.1, 1.0, 0.0, 1.0), atAngle(0.3, 2.0, 1.0, 2.0), atAngle(-0.2, 0.5, 4.0, 3.0);
  Matrix data2(4, 13);
  data2 << atAngle(0.0, 1.0, 0.0, 10.0), atAngle(0.5, 3.0, 0.0, 20.0), atAngle(0.9, 1.0, 2.0, 30.0),
      atAngle(-0.4, 0.2, 0.0, 40.0);
  const Matrix table = pairwisefull(data1, data2);
  ASSERT_EQ(table.rows(), 12);
  ASSERT_EQ(table.cols(), 2);
  const Matrix fitted1 = getconsensuspcafull(data1).xpt;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      SCOPED_TRACE("data1 " + std::to_string(i) + ", data2 " + std::to_string(j));
      EXPECT_EQ(table.row(i * 4 + j), fullpdist(fitted1.row(i), data2.row(j)).row(0));
      EXPECT_EQ(table(i * 4 + j, 1), data2(j, 12));
    }
  }
}

TEST(DistanceErrorsTest, TypeAndMessage) {
  const RowVector ref = rowOf(kW, 999.0);
  Matrix group(2, 13);
  group << atAngle(0.1, 1.0, 0.0, 1.0), atAngle(0.2, 1.0, 0.0, 1.0);
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string message;
  };
  const std::string evenWidth =
      " needs specimen rows of 2k + 1 numbers (k landmarks, then the centroid size), got rows of "
      "12 numbers";
  const std::vector<Case> cases = {
      {"fullpdist, even width", [&] { fullpdist(ref, group.leftCols(12)); },
       "the full Procrustes fit" + evenWidth},
      {"pdisthds, even width", [&] { pdisthds(ref, group.leftCols(12)); },
       "the partial Procrustes fit" + evenWidth},
      {"fullpdist, no specimens", [&] { fullpdist(ref, Matrix(0, 13)); },
       "the full Procrustes fit needs at least one specimen, got none"},
      {"pairwisefull, widths differ", [&] { pairwisefull(group, Matrix::Ones(2, 11)); },
       "pairwise distances need two groups with rows of the same width, got 13 and 11 numbers"},
      {"pairwisefull, one specimen in data1", [&] { pairwisefull(group.topRows(1), group); },
       "the consensus needs at least two specimens, got 1"},
      {"pairwisefull, even width", [&] { pairwisefull(group.leftCols(12), group.leftCols(12)); },
       "the consensus" + evenWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(c.call, c.message);
  }
}

}  // namespace
}  // namespace morvane

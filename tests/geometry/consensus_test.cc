// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/consensus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "geometry/configuration.h"
#include "geometry/distance.h"
#include "geometry_test_support.h"
#include "platform/error.h"

namespace morvane {
namespace {

using testing::Complex;
using testing::expectError;
using testing::expectRowsNear;
using testing::rowOf;
using testing::similar;

// Tolerance for results that are equal in exact arithmetic: rounding on
// numbers of order 1, accumulated over a few passes.
constexpr double kRounding = 1e-13;

// Four specimens of six landmarks, loosely alike, with their sizes.
Matrix group() {
  Matrix x(4, 13);
  x << 0.3, 1.9, 2.2, 0.1, 4.1, 1.2, 3.7, 3.3, 1.8, 4.4, -0.6, 3.1, 57.5,  //
      0.0, 2.0, 2.5, 0.0, 4.0, 1.5, 4.0, 3.0, 1.5, 4.8, -1.0, 3.5, 61.0,   //
      0.5, 1.5, 2.0, 0.3, 4.4, 1.0, 3.5, 3.6, 2.0, 4.1, -0.2, 3.0, 55.0,   //
      0.2, 2.1, 2.4, -0.2, 4.2, 1.4, 3.9, 3.1, 1.6, 4.6, -0.8, 3.2, 59.0;
  return x;
}

struct Moments {
  double sxx = 0, syy = 0, sxy = 0;
};
Moments momentsOf(const RowRef& row) {
  Moments s;
  for (Eigen::Index j = 0; j + 1 < row.size(); j += 2) {
    s.sxx += row(j) * row(j);
    s.syy += row(j + 1) * row(j + 1);
    s.sxy += row(j) * row(j + 1);
  }
  return s;
}

TEST(ConsensusTest, ConsensusRowIsCentredUnitPrincipalAxesWithMarker) {
  const Consensus c = getconsensuspcafull(group());
  ASSERT_EQ(c.y.size(), 13);
  ASSERT_EQ(c.xpt.rows(), 4);
  const Eigen::RowVector2d cp = centpos(c.y);
  EXPECT_NEAR(cp(0), 0.0, kRounding);
  EXPECT_NEAR(cp(1), 0.0, kRounding);
  EXPECT_NEAR(centsize(c.y)(0), 1.0, kRounding);
  EXPECT_NEAR(momentsOf(c.y).sxy, 0.0, kRounding);
  EXPECT_EQ(c.y(12), 999.0);
  // Already on its principal axes: pcaalign changes it only by rounding.
  expectRowsNear(pcaalign(c.y).head(12), c.y.head(12), kRounding);
  EXPECT_EQ(c.xpt.col(12), group().col(12));
}

TEST(ConsensusTest, ConsensusIsTheNormalisedMeanOfTheFittedSpecimens) {
  const Consensus c = getconsensuspcafull(group());
  RowVector mean = c.xpt.colwise().mean();
  mean.head(12) /= centsize(mean)(0);
  expectRowsNear(mean.head(12), c.y.head(12), kRounding);
}

TEST(ConsensusTest, IdenticalOrSimilarSpecimensGiveTheirOwnShape) {
  // Every row the same shape (moved, enlarged, turned, with its own size):
  // the first pass fits all rows onto the first, the mean is that shape and
  // the loop stops. The consensus is the shape centred, of unit size and on
  // its principal axes; every fitted row equals it but for its trailing number.
  const RowVector shape = group().row(0);
  struct Case {
    std::string name;
    std::vector<std::pair<Complex, Complex>> transforms;  // rows after the first
  };
  const std::vector<Case> cases = {
      {"two identical", {{1.0, 0.0}}},
      {"similar", {{std::polar(2.0, 1.0), {3.0, -1.0}}, {std::polar(0.5, -2.5), 7.0}, {-1.0, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix x(static_cast<Eigen::Index>(c.transforms.size()) + 1, 13);
    x.row(0) = shape;
    for (std::size_t i = 0; i < c.transforms.size(); ++i) {
      x.row(i + 1) = similar(shape, c.transforms[i].first, c.transforms[i].second);
      x(i + 1, 12) = 10.0 * (i + 1);
    }
    const Consensus con = getconsensuspcafull(x);
    expectRowsNear(con.y.head(12), pcaalign(shape).head(12), kRounding);
    EXPECT_EQ(con.y(12), 999.0);
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
      expectRowsNear(con.xpt.row(i).head(12), con.y.head(12), kRounding);
      EXPECT_EQ(con.xpt(i, 12), x(i, 12));
    }
  }
}

TEST(ConsensusTest, InvariantToSimilarityTransformsOfTheSpecimens) {
  // Moving, enlarging or turning specimens (all but the first, which sets the
  // starting orientation), or changing their trailing numbers, leaves the
  // consensus as it was, up to rounding.
  const Matrix base = group();
  const Consensus expected = getconsensuspcafull(base);
  struct Case {
    std::string name;
    std::vector<std::pair<Complex, Complex>> transforms;  // one per row
    bool newSizes;
  };
  const std::vector<Case> cases = {
      {"moved", {{1.0, {5.0, 1.0}}, {1.0, -3.0}, {1.0, {0.0, 9.0}}, {1.0, 2.0}}, false},
      {"enlarged", {{3.0, 0.0}, {0.25, 0.0}, {10.0, 0.0}, {1.5, 0.0}}, false},
      {"turned after the first",
       {{1.0, 0.0}, {std::polar(1.0, 2.0), 0.0}, {std::polar(1.0, -1.0), 0.0}, {-1.0, 0.0}},
       false},
      {"new trailing numbers", {{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix x = base;
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
      x.row(i) = similar(base.row(i), c.transforms[i].first, c.transforms[i].second);
      if (c.newSizes) x(i, 12) = -1.0 - i;
    }
    const Consensus got = getconsensuspcafull(x);
    expectRowsNear(got.y, expected.y, 1e-12);
    expectRowsNear(got.xpt.leftCols(12).reshaped<Eigen::RowMajor>().transpose(),
                   expected.xpt.leftCols(12).reshaped<Eigen::RowMajor>().transpose(), 1e-12);
    EXPECT_EQ(got.xpt.col(12), x.col(12));
  }
}

TEST(ConsensusTest, TurningTheFirstSpecimenKeepsTheShape) {
  // The first specimen sets the starting orientation; the result is the same
  // shape (full Procrustes distance 0 up to rounding) in whichever principal
  // orientation is nearest.
  Matrix x = group();
  x.row(0) = similar(x.row(0), std::polar(1.0, 2.2), {4.0, 4.0});
  const RowVector a = getconsensuspcafull(group()).y;
  const RowVector b = getconsensuspcafull(x).y;
  EXPECT_NEAR(fullpdist(a, b)(0, 0), 0.0, 1e-12);
}

TEST(ConsensusTest, PrincipalAxisTurnEdgeCases) {
  // Square (1,0) (0,1) (-1,0) (0,-1): Sxx = Syy and Sxy = 0, no principal
  // axes; it is left unturned (theta = 0) rather than made NaN. Exact: the
  // normalised square is (+-0.5, 0), (0, +-0.5), and its fit onto itself has
  // b1 = 1, b2 = 0.
  const RowVector square = rowOf({1, 0, 0, 1, -1, 0, 0, -1, 4});
  Matrix twoSquares(2, 9);
  twoSquares << square, square;
  EXPECT_EQ(getconsensuspcafull(twoSquares).y, rowOf({0.5, 0, 0, 0.5, -0.5, 0, 0, -0.5, 999}));

  // (1,1) (-1,-1) (0.5,-0.5) (-0.5,0.5): Sxx = Syy exactly, Sxy > 0, so the
  // quotient is -Inf and theta = -pi/4: the long diagonal is turned onto x.
  // pcaalign takes theta = 0 whenever Sxx = Syy.
  const RowVector diamond = rowOf({1, 1, -1, -1, 0.5, -0.5, -0.5, 0.5, 4});
  Matrix twoDiamonds(2, 9);
  twoDiamonds << diamond, diamond;
  const double r = std::sqrt(5.0);
  const double h = std::sqrt(0.5) / r;
  expectRowsNear(getconsensuspcafull(twoDiamonds).y,
                 rowOf({std::sqrt(2.0) / r, 0, -std::sqrt(2.0) / r, 0, 0, -h, 0, h, 999}),
                 kRounding);
  expectRowsNear(pcaalign(diamond), centerref(diamond) / centsize(centerref(diamond))(0), 0.0);
}

TEST(ConsensusTest, NonFiniteDataEndTheLoop) {
  // A NaN change compares false with the threshold, so the loop ends.
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    Matrix x = group();
    x(1, 4) = bad;
    const Consensus c = getconsensuspcafull(x);
    EXPECT_TRUE(c.y.head(12).array().isNaN().all());
    EXPECT_EQ(c.y(12), 999.0);
  }
}

TEST(PcaalignTest, CentresScalesTurnsAndKeepsTrailing) {
  // A loaded reference of any position and size comes back centred, of unit
  // size, decorrelated, with its trailing number divided by the (unit) size.
  // A small turn of the input (less than the distance to the nearest diagonal
  // orientation) gives the same result.
  const RowVector ref = similar(group().row(1), 40.0, {100.0, -20.0});
  const RowVector a = pcaalign(ref);
  const RowVector b = pcaalign(similar(ref, std::polar(1.0, 0.05), 3.0));
  EXPECT_NEAR(centpos(a).norm(), 0.0, kRounding);
  EXPECT_NEAR(centsize(a)(0), 1.0, kRounding);
  EXPECT_NEAR(momentsOf(a).sxy, 0.0, kRounding);
  EXPECT_NEAR(a(12), ref(12), 1e-12);
  expectRowsNear(a.head(12), b.head(12), kRounding);
}

TEST(ConsensusErrorsTest, TypeAndMessage) {
  struct Case {
    std::string name;
    Matrix x;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"one row", group().topRows(1), "the consensus needs at least two specimens, got 1"},
      {"empty", Matrix(0, 13), "the consensus needs at least two specimens, got 0"},
      {"even width", group().leftCols(12),
       "the consensus needs specimen rows of 2k + 1 numbers (k landmarks, then the centroid size), "
       "got rows of 12 numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectError([&] { getconsensuspcafull(c.x); }, c.message);
  }
  expectError([] { pcaalign(group().row(0).head(12)); },
              "turning a shape to its principal axes needs specimen rows of 2k + 1 numbers (k "
              "landmarks, then the centroid size), got rows of 12 numbers");
}

}  // namespace
}  // namespace morvane

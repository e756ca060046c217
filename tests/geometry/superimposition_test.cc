// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/superimposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "geometry/configuration.h"
#include "geometry_test_support.h"
#include "platform/error.h"

namespace morvane {
namespace {

using testing::Complex;
using testing::expectError;
using testing::expectRowsNear;
using testing::rowOf;
using testing::similar;

using Fit = std::function<Matrix(const MatrixRef&, const RowRef&)>;

// Tolerance for results that are equal in exact arithmetic: a few rounding
// steps on numbers of order 1.
constexpr double kSuperimpositionRounding = 1e-14;

// An irregular six-landmark shape with its size, and the same shape centred
// and of unit centroid size (the reference in most cases below).
const RowVector kShape = rowOf({0.3, 1.9, 2.2, 0.1, 4.1, 1.2, 3.7, 3.3, 1.8, 4.4, -0.6, 3.1, 57.5});
const RowVector kUnitShape = centerref(kShape);
// Another shape, not similar to the first.
const RowVector kOther = rowOf({0.0, 2.0, 2.5, 0.0, 4.0, 1.5, 4.0, 3.0, 1.5, 4.8, -1.0, 3.5, 61.0});

struct FitCase {
  std::string name;
  Fit fit;
};
const std::vector<FitCase> kFits = {{"getpsup", getpsup}, {"getfullpsup", getfullpsup}};

TEST(SuperimpositionTest, SimilarSpecimenLandsOnUnitReference) {
  // The reference itself, and the reference moved, enlarged and turned: both
  // fits return the reference, with the specimen's own trailing number.
  // Centring a shape of size |a| that sits at distance |b| loses the digits of
  // |b| / |a|, so the tolerance grows with it.
  const std::vector<std::pair<Complex, Complex>> transforms = {
      {1.0, 0.0}, {std::polar(3.0, 2.0), {5.0, -8.0}}, {std::polar(0.01, -3.0), {-100.0, 1.0}}};
  for (const FitCase& f : kFits) {
    for (const auto& [a, b] : transforms) {
      SCOPED_TRACE(f.name + " a=" + std::to_string(a.real()) + "," + std::to_string(a.imag()));
      const Matrix y = f.fit(similar(kUnitShape, a, b), kUnitShape);
      expectRowsNear(y.row(0).head(12), kUnitShape.head(12),
                     kSuperimpositionRounding * (1.0 + std::abs(b) / std::abs(a)));
      EXPECT_EQ(y(0, 12), kUnitShape(12));
    }
  }
}

TEST(SuperimpositionTest, HandComputedTriangle) {
  // Triangle (0,0) (2,0) (1,3), size 7: centred (-1,-1) (1,-1) (0,2), divided
  // by sqrt(8). The reference is that shape turned a quarter counter-clockwise
  // ((x, y) -> (-y, x)), so both fits turn the specimen onto it exactly:
  // ct = 0, st = 1; b1 = 0, b2 = 1. At half the size the full fit is halved.
  const double r = std::sqrt(8.0);
  const RowVector specimen = rowOf({0, 0, 2, 0, 1, 3, 7});
  const RowVector ref = rowOf({1 / r, -1 / r, 1 / r, 1 / r, -2 / r, 0, 0});
  for (const FitCase& f : kFits) {
    SCOPED_TRACE(f.name);
    expectRowsNear(f.fit(specimen, ref).row(0), rowOf({1 / r, -1 / r, 1 / r, 1 / r, -2 / r, 0, 7}),
                   kSuperimpositionRounding);
  }
  expectRowsNear(getfullpsup(specimen, ref / 2).row(0),
                 rowOf({0.5 / r, -0.5 / r, 0.5 / r, 0.5 / r, -1 / r, 0, 7}),
                 kSuperimpositionRounding);
  expectRowsNear(getpsup(specimen, ref / 2).row(0),
                 rowOf({1 / r, -1 / r, 1 / r, 1 / r, -2 / r, 0, 7}), kSuperimpositionRounding);
}

TEST(SuperimpositionTest, FullFitIsTheComplexLeastSquaresFit) {
  // z (z* w) / (z* z) for the centred unit specimen z and the reference w;
  // the partial fit is z turned by arg(z* w).
  const RowVector z = centerref(kOther);
  Complex zw = 0.0;
  for (int j = 0; j < 12; j += 2)
    zw += std::conj(Complex(z(j), z(j + 1))) * Complex(kShape(j), kShape(j + 1));
  const RowVector full = similar(z, zw, 0.0);
  const RowVector partial = similar(z, std::polar(1.0, std::arg(zw)), 0.0);
  expectRowsNear(getfullpsup(kOther, kShape).row(0), full, 1e-12);
  expectRowsNear(getpsup(kOther, kShape).row(0), partial, kSuperimpositionRounding);
  // Sizes: the partial fit keeps unit size, the full fit's is |z* w|.
  EXPECT_NEAR(centsize(getpsup(kOther, kShape))(0), 1.0, kSuperimpositionRounding);
  EXPECT_NEAR(centsize(getfullpsup(kOther, kShape))(0), std::abs(zw), 1e-12);
}

TEST(SuperimpositionTest, ReferenceTransforms) {
  // How each fit answers a reference moved, enlarged or turned: the expected
  // result is the fit onto the plain reference, transformed by `effect`.
  struct Case {
    std::string name;
    Fit fit;
    Complex a, b;    // reference -> a reference + b
    Complex effect;  // result -> effect result
  };
  const Complex quarter(0.0, 1.0);
  const std::vector<Case> cases = {
      {"getpsup, moved", getpsup, 1.0, {3.0, -2.0}, 1.0},
      {"getfullpsup, moved", getfullpsup, 1.0, {3.0, -2.0}, 1.0},
      {"getpsup, enlarged", getpsup, 2.5, 0.0, 1.0},
      {"getfullpsup, enlarged", getfullpsup, 2.5, 0.0, 2.5},
      {"getpsup, quarter turn", getpsup, quarter, 0.0, quarter},
      {"getfullpsup, quarter turn", getfullpsup, quarter, 0.0, quarter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Matrix plain = c.fit(kOther, kUnitShape);
    const Matrix moved = c.fit(kOther, similar(kUnitShape, c.a, c.b));
    expectRowsNear(moved.row(0), similar(plain.row(0), c.effect, 0.0), kSuperimpositionRounding);
  }
}

TEST(SuperimpositionTest, ZeroReference) {
  // atan2(0, 0) = 0: the partial fit leaves the centred unit row unturned;
  // the full fit has b1 = b2 = 0 and turns every coordinate into 0.
  const RowVector zero = RowVector::Zero(13);
  expectRowsNear(getpsup(kShape, zero).row(0), kUnitShape, 0.0);
  const Matrix full = getfullpsup(kShape, zero);
  EXPECT_TRUE(full.row(0).head(12).isZero(0.0));
  EXPECT_EQ(full(0, 12), kShape(12));
}

TEST(SuperimpositionTest, RowsAreIndependentAndTrailingPasses) {
  Matrix x(3, 13);
  x << kShape, kOther, similar(kShape, {0.0, 2.0}, 1.0);
  x(2, 12) = 999.0;
  for (const FitCase& f : kFits) {
    SCOPED_TRACE(f.name);
    const Matrix y = f.fit(x, kUnitShape);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(y.row(i), f.fit(x.row(i), kUnitShape).row(0)) << "row " << i;
      EXPECT_EQ(y(i, 12), x(i, 12));
    }
  }
}

TEST(SuperimpositionTest, ErrorsNameTheProblem) {
  struct Case {
    std::string name;
    Matrix x;
    RowVector ref;
    std::string message;  // after the name of the fit
  };
  const std::vector<Case> cases = {
      {"no specimens", Matrix(0, 13), kUnitShape, " needs at least one specimen, got none"},
      {"even width", Matrix::Ones(2, 12), kUnitShape,
       " needs specimen rows of 2k + 1 numbers (k landmarks, then the centroid size), got rows of "
       "12 numbers"},
      {"short reference", Matrix::Ones(2, 13), kUnitShape.head(11),
       " needs a reference of at least 12 numbers (6 landmarks), got 11"},
  };
  const std::vector<std::pair<std::string, Fit>> fits = {{"the partial Procrustes fit", getpsup},
                                                         {"the full Procrustes fit", getfullpsup}};
  for (const Case& c : cases) {
    for (const auto& [what, fit] : fits) {
      SCOPED_TRACE(c.name + ", " + what);
      expectError([&] { fit(c.x, c.ref); }, what + c.message);
    }
  }
}

TEST(SuperimpositionTest, NonFiniteDataPropagate) {
  RowVector bad = kShape;
  bad(3) = std::numeric_limits<double>::quiet_NaN();
  for (const FitCase& f : kFits) {
    SCOPED_TRACE(f.name);
    const Matrix y = f.fit(bad, kUnitShape);
    EXPECT_TRUE(y.row(0).head(12).array().isNaN().all());
    EXPECT_EQ(y(0, 12), kShape(12));
  }
}

}  // namespace
}  // namespace morvane

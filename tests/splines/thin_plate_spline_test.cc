// SPDX-License-Identifier: GPL-3.0-or-later
// Thin-plate splines: the spline matrix, the principal warps, the scores and
// the bending energy, checked by their structure, by configurations whose
// scores are known in closed form, and against R (solve() and eigen() on the
// spline of a hand-chosen configuration and of the mean of the gorilla
// females, tests/data/tps_crosscheck.txt, written by scripts/tps_fixture.R,
// which describes every line and says how to rerun it).
#include "splines/thin_plate_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "platform/dense.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "splines/bending_energy.h"

namespace morvane {
namespace {

// What is zero in exact arithmetic, on configurations of unit centroid size:
// the warps come from inv(L), which on these small, well-spread
// configurations is good to a few units in the last place. Measured: scores
// below 4e-15, energies below 4e-14 (the largest eigenvalue is 5.5), the
// eigenvalues of the affine part below 1e-16 of the largest.
constexpr double kZero = 1e-12;

// A specimen row: an irregular hexagon, not centred, with a trailing size.
RowVector hexagon() {
  RowVector x(13);
  x << 0.3, 1.9, 2.2, 0.1, 4.1, 1.2, 3.7, 3.3, 1.8, 4.4, -0.6, 3.1, 57.5;
  return x;
}

// The hexagon centred, at unit size and on its principal axes: the reference
// of the closed-form checks.
RowVector reference() { return pcaalign(hexagon()); }

// x with every landmark (x, y) taken to (p x + q y + tx, r x + s y + ty); the
// trailing number kept.
RowVector affine(const RowVector& x, double p, double q, double r, double s, double tx, double ty) {
  RowVector y = x;
  for (Eigen::Index j = 0; j + 1 < x.size(); j += 2) {
    y(j) = p * x(j) + q * x(j + 1) + tx;
    y(j + 1) = r * x(j) + s * x(j + 1) + ty;
  }
  return y;
}

// The reference with one landmark moved: a change that bends.
RowVector bent() {
  RowVector x = reference();
  x(4) += 0.08;
  x(5) -= 0.05;
  return x;
}

Matrix rows(std::initializer_list<RowVector> list) {
  Matrix x(static_cast<Eigen::Index>(list.size()), list.begin()->size());
  Eigen::Index i = 0;
  for (const RowVector& r : list) x.row(i++) = r;
  return x;
}

TEST(Uspline, IsR2LogR2AndZeroForOneLandmark) {
  const struct {
    Eigen::Vector2d a, b;
    double expected;
  } cases[] = {
      {{0, 0}, {3, 4}, 25 * std::log(25.0)},
      {{3, 4}, {0, 0}, 25 * std::log(25.0)},
      {{1.5, -2}, {1.5, -2}, 0},
      {{0, 0}, {0.6, 0.8}, 0},  // r2 = 1
      {{1, 1}, {1.5, 1}, 0.25 * std::log(0.25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a.transpose() << " to " << c.b.transpose());
    EXPECT_NEAR(uspline(c.a, c.b), c.expected, 1e-15 * (1 + std::abs(c.expected)));
  }
  EXPECT_EQ(uspline({2, 7}, {2, 7}), 0.0);
}

TEST(SplineMatrix, IsSymmetricWithOnesCoordinatesAndAZeroBlock) {
  const Landmarks v = vertxy(hexagon());
  const Eigen::Index k = v.cols();
  const Matrix L = gettspl(v);
  ASSERT_EQ(L.rows(), k + 3);
  ASSERT_EQ(L.cols(), k + 3);
  EXPECT_EQ(L, L.transpose());
  EXPECT_EQ(L.bottomRightCorner(3, 3), Matrix::Zero(3, 3));
  EXPECT_EQ(L.row(k).head(k), RowVector::Ones(k));
  EXPECT_EQ(L.row(k + 1).head(k), v.row(0));
  EXPECT_EQ(L.row(k + 2).head(k), v.row(1));
  for (Eigen::Index i = 0; i < k; ++i) {
    EXPECT_EQ(L(i, i), 0.0);
    for (Eigen::Index j = 0; j < k; ++j) {
      if (i != j) {
        EXPECT_EQ(L(i, j), uspline(v.col(i), v.col(j))) << i << ", " << j;
      }
    }
  }
}

// k landmarks around a lobed closed curve of radius about 1, a little
// irregular: more than the 64 landmarks the warps keep in storage of fixed
// largest size take Eigen's dynamic storage instead.
RowVector curve(int k) {
  RowVector x(2 * k + 1);
  for (int j = 0; j < k; ++j) {
    const double t = 6.283185307179586 * j / k;
    const double r = 1 + 0.3 * std::cos(3 * t) + 0.02 * std::sin(7.0 * j);
    x(2 * j) = r * std::cos(t);
    x(2 * j + 1) = 0.6 * r * std::sin(t);
  }
  x(2 * k) = 1;
  return x;
}

// The decomposition is checked to rounding that grows with the spread of the
// eigenvalues: from the largest to the smallest of the warps 2.5 for the
// hexagon, 1.2e4 for the curve. rebuilt: V D V' against the upper-left block
// of inv(L), relative to its largest entry (measured 8.5e-16 and 6.2e-13);
// affine: the warps' products with the ones and the coordinates (1.6e-15 and
// 9.0e-11).
TEST(Warps, EigenvaluesDescendWithTheAffinePartLast) {
  const struct {
    const char* name;
    RowVector x;
    double rebuilt, affine;
  } cases[] = {{"hexagon", hexagon(), 1e-14, 2e-14}, {"70 landmarks", curve(70), 6e-12, 1e-9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Landmarks v = vertxy(c.x);
    const Eigen::Index k = v.cols();
    const Matrix L = gettspl(v);
    const Matrix lex = gettpse(L);
    ASSERT_EQ(lex.rows(), k);
    ASSERT_EQ(lex.cols(), 2 * k);
    const Matrix V = lex.leftCols(k);
    const Matrix D = lex.rightCols(k);
    const ColVector d = D.diagonal();
    EXPECT_EQ(Matrix(D), Matrix(d.asDiagonal()));
    for (Eigen::Index i = 0; i < k; ++i) {
      EXPECT_GE(d(i), 0.0) << i;
      if (i > 0) {
        EXPECT_LE(d(i), d(i - 1)) << i;
      }
    }
    for (Eigen::Index i = k - 3; i < k; ++i) EXPECT_LT(d(i), kZero * d(0)) << i;
    EXPECT_GT(d(k - 4), 1e3 * kZero * d(0));

    // Unit, orthogonal, and a decomposition of the upper-left block of
    // inv(L); the warps are orthogonal to the ones and the coordinates.
    EXPECT_TRUE((V.transpose() * V).isApprox(Matrix::Identity(k, k), 1e-13));
    DenseSolvers solvers;
    const Matrix B = solvers.inverse(L).topLeftCorner(k, k);
    EXPECT_LT((V * D * V.transpose() - B).cwiseAbs().maxCoeff(),
              c.rebuilt * B.cwiseAbs().maxCoeff());
    Matrix Q(k, 3);
    Q << ColVector::Ones(k), v.row(0).transpose(), v.row(1).transpose();
    EXPECT_LT((V.leftCols(k - 3).transpose() * Q).cwiseAbs().maxCoeff(), c.affine);

    // The prepared warps are these, number for number.
    const PrincipalWarps warps(c.x);
    EXPECT_EQ(warps.warps(), V);
    EXPECT_EQ(warps.eigenvalues(), d);
  }
}

TEST(Warps, PreparedWarpsGiveTheNumbersOfTheFreeFunctions) {
  const RowVector ref = reference();
  const Eigen::Index k = 6;
  const Matrix lex = gettpse(gettspl(vertxy(ref)));
  const PrincipalWarps warps(ref);
  ASSERT_EQ(warps.landmarks(), k);

  const Matrix x = rows({bent(), affine(hexagon(), 1.1, 0.2, -0.1, 0.9, 3, -1)});
  const Matrix y = getpwpca(ref, x);
  const RowVector energy = getpwpcaenergy(ref, x);
  ASSERT_EQ(y.rows(), 2);
  ASSERT_EQ(y.cols(), 2 * k - 3);
  ASSERT_EQ(energy.size(), 2);
  Matrix scores;
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    SCOPED_TRACE(i);
    const Matrix temp = scpcoeffpca(lex, x.row(i), ref);
    warps.scoresInto(x.row(i), scores);
    EXPECT_EQ(scores, temp);
    ASSERT_EQ(temp.rows(), k - 2);
    ASSERT_EQ(temp.cols(), 2);
    for (Eigen::Index j = 0; j < k - 2; ++j) {
      EXPECT_EQ(y(i, 2 * j), temp(j, 0));
      EXPECT_EQ(y(i, 2 * j + 1), temp(j, 1));
    }
    EXPECT_EQ(y(i, 2 * k - 4), x(i, 2 * k));
    double sum = 0;
    for (Eigen::Index j = 1; j <= k - 3; ++j) {
      sum += lex(j - 1, k + j - 1) *
             std::sqrt(y(i, 2 * j - 1) * y(i, 2 * j - 1) + y(i, 2 * j - 2) * y(i, 2 * j - 2));
    }
    EXPECT_EQ(energy(i), sum);
    EXPECT_EQ(warps.energy(x.row(i)), energy(i));
  }
  // The uniform scales come from the reference's sums of squares.
  const RowVector ag = uniparmproc(ref);
  double sxx = 0, syy = 0;
  for (Eigen::Index j = 0; j < k; ++j) {
    sxx += ref(2 * j) * ref(2 * j);
    syy += ref(2 * j + 1) * ref(2 * j + 1);
  }
  ASSERT_EQ(ag.size(), 2);
  EXPECT_NEAR(ag(0), sxx, 1e-15);
  EXPECT_NEAR(ag(1), syy, 1e-15);
}

// Scores in closed form. For the centred reference on its principal axes
// (Sxy = 0), the shear X = x + s y scores a s Syy = s sqrt(Sxx Syy) on the
// first uniform component and 0 on the second; the stretch X = (1 + e) x
// scores 0 on the first and -g e Sxx = -e sqrt(Sxx Syy) on the second;
// moving changes nothing.
TEST(Scores, AffineChangesOfTheReferenceScoreOnlyOnTheUniformComponents) {
  const RowVector ref = reference();
  const RowVector ag = uniparmproc(ref);
  const double s = 0.3;
  const double e = 0.2;
  const double root = std::sqrt(ag(0) * ag(1));
  const struct {
    const char* name;
    RowVector x;
    double u1, u2;
  } cases[] = {
      {"the reference", ref, 0, 0},
      {"moved", affine(ref, 1, 0, 0, 1, 2.5, -4), 0, 0},
      {"sheared", affine(ref, 1, s, 0, 1, 0, 0), s * root, 0},
      {"sheared and moved", affine(ref, 1, s, 0, 1, -1, 0.5), s * root, 0},
      {"stretched", affine(ref, 1 + e, 0, 0, 1, 0, 0), 0, -e * root},
  };
  const Eigen::Index k = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Matrix y = getpwpca(ref, c.x);
    for (Eigen::Index j = 0; j < 2 * (k - 3); ++j) EXPECT_NEAR(y(0, j), 0, kZero) << j;
    EXPECT_NEAR(y(0, 2 * k - 6), c.u1, kZero);
    EXPECT_NEAR(y(0, 2 * k - 5), c.u2, kZero);
    EXPECT_EQ(y(0, 2 * k - 4), ref(2 * k));
    EXPECT_NEAR(getpwpcaenergy(ref, c.x)(0), 0, kZero);
  }
  EXPECT_GT(root, 0.1);
}

// Moving by t leaves each score to rounding of the order of |t| times the
// unit of the last place; measured for t = (10, -7): 9.2e-15 on the scores,
// 2.4e-13 relative on the energy, which adds them up weighted by eigenvalues
// up to 5.5.
TEST(Scores, MovingAConfigurationChangesNoScore) {
  const RowVector ref = reference();
  const RowVector x = bent();
  const Matrix moved = rows({x, affine(x, 1, 0, 0, 1, 10, -7), affine(x, 1, 0, 0, 1, -0.3, 0.2)});
  const Matrix y = getpwpca(ref, moved);
  const RowVector e = getpwpcaenergy(ref, moved);
  EXPECT_GT(y.row(0).head(6).cwiseAbs().maxCoeff(), 1e-3);  // it bends
  EXPECT_GT(e(0), 0.1);
  for (Eigen::Index i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (Eigen::Index j = 0; j < y.cols(); ++j) EXPECT_NEAR(y(i, j), y(0, j), 1e-13) << j;
    EXPECT_NEAR(e(i), e(0), 3e-12 * e(0));
  }
}

TEST(Scores, FourLandmarksHaveOneWarp) {
  RowVector ref(9);
  ref << 0, 0, 1, 0.1, 0.9, 1.1, -0.1, 0.8, 4;
  ref = pcaalign(ref);
  RowVector x = ref;
  x(2) += 0.05;
  x(7) -= 0.04;
  x(8) = 17;
  const Matrix y = getpwpca(ref, x);
  ASSERT_EQ(y.rows(), 1);
  ASSERT_EQ(y.cols(), 5);
  EXPECT_EQ(y(0, 4), 17);
  const PrincipalWarps warps(ref);
  ASSERT_EQ(warps.eigenvalues().size(), 4);
  const double lambda1 = warps.eigenvalues()(0);
  EXPECT_GT(lambda1, 0);
  const double length = std::hypot(y(0, 0), y(0, 1));
  EXPECT_GT(length, 1e-3);
  EXPECT_NEAR(getpwpcaenergy(ref, x)(0), lambda1 * length, 1e-15 * lambda1 * length);
}

// A triangle has no partial warp (every map of it is affine): its bending
// energy matrix is 0 to rounding, its scores are the two uniform components
// alone, in closed form, and its energy is exactly 0.
TEST(Scores, ThreeLandmarksHaveOnlyTheUniformComponents) {
  RowVector triangle(7);
  triangle << 0.3, 1.9, 2.2, 0.1, 4.1, 1.2, 57.5;
  const RowVector ref = pcaalign(triangle);
  const Matrix x = rows({affine(ref, 1.1, 0.2, -0.1, 0.9, 0.3, -0.4), triangle});

  const Matrix lex = gettpse(gettspl(vertxy(ref)));
  ASSERT_EQ(lex.rows(), 3);
  ASSERT_EQ(lex.cols(), 6);
  EXPECT_LT(lex.rightCols(3).cwiseAbs().maxCoeff(), kZero);

  const double alpha = ref(0) * ref(0) + ref(2) * ref(2) + ref(4) * ref(4);
  const double gamma = ref(1) * ref(1) + ref(3) * ref(3) + ref(5) * ref(5);
  const double a = std::sqrt(alpha / gamma);
  const double g = std::sqrt(gamma / alpha);
  const Matrix y = getpwpca(ref, x);
  ASSERT_EQ(y.rows(), 2);
  ASSERT_EQ(y.cols(), 3);
  for (Eigen::Index r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    double u1 = 0.0;
    double u2 = 0.0;
    for (Eigen::Index i = 0; i < 3; ++i) {
      const double xr = ref(2 * i), yr = ref(2 * i + 1);
      const double X = x(r, 2 * i), Y = x(r, 2 * i + 1);
      u1 += a * yr * X + g * xr * Y;
      u2 += -g * xr * X + a * yr * Y;
    }
    EXPECT_NEAR(y(r, 0), u1, kZero);
    EXPECT_NEAR(y(r, 1), u2, kZero);
    EXPECT_EQ(y(r, 2), x(r, 6));
  }
  EXPECT_EQ(getpwpcaenergy(ref, x), RowVector::Zero(2));
}

TEST(Scores, CoincidentReferenceLandmarksGiveNonFiniteResults) {
  RowVector ref = reference();
  ref(2) = ref(0);
  ref(3) = ref(1);
  const Matrix lex = gettpse(gettspl(vertxy(ref)));
  EXPECT_FALSE(lex.allFinite());
  EXPECT_TRUE(std::isnan(getpwpcaenergy(ref, bent())(0)));
  const Matrix y = getpwpca(ref, bent());
  EXPECT_TRUE(std::isnan(y(0, 0)));
  EXPECT_EQ(y(0, y.cols() - 1), bent()(12));
}

TEST(Scores, RowsOutsideTheDomainAreRefused) {
  const RowVector ref = reference();
  const RowVector two = ref.head(5);    // two landmarks
  const RowVector even = ref.head(12);  // no trailing number
  const RowVector narrower = bent().head(11);
  const Matrix lex = gettpse(gettspl(vertxy(ref)));
  const struct {
    const char* name;
    std::function<void()> call;
    const char* says;
  } cases[] = {
      {"two landmarks", [&] { getpwpca(two, two); }, "at least three landmarks"},
      {"even width", [&] { getpwpcaenergy(even, even); }, "trailing number"},
      {"widths differ", [&] { getpwpca(ref, narrower); }, "the reference's 6 landmarks need 13"},
      {"energy of another width", [&] { PrincipalWarps(ref).energy(narrower); }, "need 13"},
      {"two landmarks, spline", [&] { gettspl(vertxy(two)); }, "at least three landmarks"},
      {"L not square", [&] { gettpse(Matrix::Zero(9, 8)); }, "9 x 8"},
      {"L too small", [&] { gettpse(Matrix::Zero(5, 5)); }, "5 x 5"},
      {"warps of another size", [&] { scpcoeffpca(lex.leftCols(6), ref, ref); }, "6 x 12"},
      {"uniform part of an even row", [&] { uniparmproc(even); }, "odd count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// ---- against R ---------------------------------------------------------------

// Lines of tests/data/tps_crosscheck.txt by their key and names ("eigenvalues
// gorf", "pair gorf gorm").
std::map<std::string, std::vector<double>> readFixture() {
  std::map<std::string, std::vector<double>> lines;
  for (const test_data::FixtureLine& line : test_data::fixtureLines("tps_crosscheck.txt")) {
    std::string key = line.key;
    for (const std::string& word : line.words) key += " " + word;
    lines[key] = line.numbers;
  }
  return lines;
}

const std::vector<double>& fixture(const std::string& key) {
  static const std::map<std::string, std::vector<double>> lines = readFixture();
  static const std::vector<double> none;
  const auto it = lines.find(key);
  if (it == lines.end()) {
    ADD_FAILURE() << "\"" << key << "\" is missing from tps_crosscheck.txt";
    return none;
  }
  return it->second;
}

RowVector apeMean(const std::string& name) {
  return getconsensuspcafull(test_data::apeGroup(name)).y;
}

// How far ours may be from R's: relative to the largest entry of R's
// bending-energy matrix for its entries and for the matrix rebuilt from our
// warps (V D V'), relative to R's largest eigenvalue for the eigenvalues, and
// absolutely for the unit warps; about ten times the largest gap measured.
//
// small: the configuration R used, so only rounding separates the two.
// Largest gaps 4.1e-16 (entries), 8.2e-16 (rebuilt), 3.7e-16 (eigenvalues),
// 1.8e-15 (warps).
//
// gorf: our consensus, not R's. It stops 1e-8 to 5e-8 from the exact mean in
// full Procrustes distance (see tests/morphospace/crosscheck_test.cc), and
// the matrix, its eigenvalues and (the eigenvalues being well apart) its
// warps follow the landmarks to first order. Largest gaps 4.7e-8 (entries
// and rebuilt), 4.9e-8 (eigenvalues), 3.3e-8 (warps).
struct Crosscheck {
  const char* name;
  double matrix, values, warps;
};
void PrintTo(const Crosscheck& c, std::ostream* os) { *os << c.name; }
const Crosscheck kCrosschecks[] = {{"small", 1e-14, 5e-15, 2e-14}, {"gorf", 5e-7, 5e-7, 4e-7}};

class SplineCrosscheck : public ::testing::TestWithParam<Crosscheck> {};

TEST_P(SplineCrosscheck, EnergyMatrixEigenvaluesAndWarps) {
  const Crosscheck& c = GetParam();
  const std::string name = c.name;
  RowVector ref;
  if (name == "gorf") {
    ref = apeMean("gorf");
  } else {
    const std::vector<double>& r = fixture("reference " + name);
    ref.resize(static_cast<Eigen::Index>(r.size()) + 1);
    for (std::size_t i = 0; i < r.size(); ++i) ref(static_cast<Eigen::Index>(i)) = r[i];
    ref(ref.size() - 1) = 1;
  }
  const Eigen::Index k = (ref.size() - 1) / 2;
  const std::vector<double>& b = fixture("energy_matrix " + name);
  const std::vector<double>& values = fixture("eigenvalues " + name);
  const std::vector<double>& warps = fixture("warps " + name);
  ASSERT_EQ(b.size(), static_cast<std::size_t>(k * k));
  ASSERT_EQ(values.size(), static_cast<std::size_t>(k));
  ASSERT_EQ(warps.size(), static_cast<std::size_t>(k * (k - 3)));
  const Eigen::Map<const Matrix> theirB(b.data(), k, k);
  const double scale = theirB.cwiseAbs().maxCoeff();

  const Matrix L = gettspl(vertxy(ref));
  DenseSolvers solvers;
  const Matrix ourB = solvers.inverse(L).topLeftCorner(k, k);
  const double matrixGap = (ourB - theirB).cwiseAbs().maxCoeff() / scale;
  EXPECT_LT(matrixGap, c.matrix);

  const Matrix lex = gettpse(L);
  const Matrix V = lex.leftCols(k);
  const ColVector d = lex.rightCols(k).diagonal();
  const double rebuiltGap =
      (V * d.asDiagonal() * V.transpose() - theirB).cwiseAbs().maxCoeff() / scale;
  EXPECT_LT(rebuiltGap, c.matrix);

  double valuesGap = 0;
  for (Eigen::Index i = 0; i < k; ++i) {
    valuesGap = std::max(valuesGap, std::abs(d(i) - values[static_cast<std::size_t>(i)]));
  }
  valuesGap /= values[0];
  EXPECT_LT(valuesGap, c.values);

  // Each warp up to its sign.
  double warpsGap = 0;
  for (Eigen::Index j = 0; j < k - 3; ++j) {
    const Eigen::Map<const ColVector> theirs(warps.data() + j * k, k);
    const double sign = V.col(j).dot(theirs) < 0 ? -1 : 1;
    warpsGap = std::max(warpsGap, (sign * V.col(j) - theirs).cwiseAbs().maxCoeff());
  }
  EXPECT_LT(warpsGap, c.warps);
}

INSTANTIATE_TEST_SUITE_P(R, SplineCrosscheck, ::testing::ValuesIn(kCrosschecks),
                         [](const ::testing::TestParamInfo<Crosscheck>& info) {
                           return std::string(info.param.name);
                         });

// The bending energy and distance between two ape group means (the first the
// reference), relative to R's. Both follow the errors of our two consensuses
// to first order: largest gaps 1.4e-8 (energy, gorf to pongom; 4.5e-10 to
// gorm) and 5.7e-8 (distance, gorf to gorm; absolute 3.3e-9).
TEST(BendingCrosscheck, ApeGroupMeans) {
  for (const char* second : {"gorm", "pongom"}) {
    SCOPED_TRACE(second);
    const std::vector<double>& r = fixture(std::string("pair gorf ") + second);
    ASSERT_EQ(r.size(), 2u);
    const Bending b = bendingEnergy(test_data::apeGroup("gorf"), test_data::apeGroup(second));
    EXPECT_NEAR(b.distance, r[0], 1e-6 * r[0]);
    EXPECT_NEAR(b.energy, r[1], 2e-7 * r[1]);
  }
}

}  // namespace
}  // namespace morvane

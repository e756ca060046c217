// SPDX-License-Identifier: GPL-3.0-or-later
// Principal components of shape: what the components, scores and tangent
// coordinates must satisfy whatever the data, the report and the CSV texts,
// the refusals; and the convex hulls and confidence ellipses drawn around the
// groups. The comparison with R is in shape_pca_crosscheck_test.cc.
#include "morphospace/shape_pca.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ape_data.h"
#include "disparity/grand_mean.h"
#include "geometry/configuration.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "test_support.h"
#include "varied_specimens.h"

namespace morvane {
namespace {

using morvane::testing::expectError;
using morvane::testing::variedSpecimens;

// Three groups of 12, 9 and 15 specimens, each with 7 landmarks, so 15 columns.
std::vector<Matrix> threeGroups() {
  return {variedSpecimens(12, 7, 1), variedSpecimens(9, 7, 2, 0.08),
          variedSpecimens(15, 7, 3, 0.03)};
}

RowVector grandMeanOf(const std::vector<Matrix>& groups) {
  return grandMeanOfSpecimens(groups).grandmean;
}

// The data sets the properties are checked on: the apes, three made groups,
// and sets at either cap of the component count.
struct Case {
  std::string name;
  std::vector<Matrix> groups;
};

// For example, "three groups" has 36 specimens and 7 landmarks, giving min(35, 10) = 10
// components. The case with 5 specimens and 9 landmarks gives min(4, 14) = 4. Forty specimens of 3
// landmarks give 2·3 − 4 = 2.
std::vector<Case> cases() {
  return {{"apes", test_data::apeGroups()},
          {"three groups", threeGroups()},
          {"fewer specimens than dimensions", {variedSpecimens(3, 9, 4), variedSpecimens(2, 9, 5)}},
          {"three landmarks", {variedSpecimens(40, 3, 6)}}};
}

class ShapePcaPropertiesTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    // The cases are rebuilt for each test and picked by the parameter, which runs from 0 to 3.
    c_ = cases()[GetParam()];
    pca_ = shapePca(c_.groups, grandMeanOf(c_.groups));
  }
  Case c_;
  ShapePca pca_;
};

TEST_P(ShapePcaPropertiesTest, ComponentsAreAtMostNLessOneAndTwoKLessFour) {
  Eigen::Index n = 0;
  for (const Matrix& g : c_.groups) n += g.rows();
  const Eigen::Index k = c_.groups[0].cols() / 2;
  // There are n − 1 components because the scores are centred. There are 2k − 4 because the fit
  // removes two translations, one rotation and the size.
  EXPECT_EQ(pca_.eigenvalues.size(), std::min(n - 1, 2 * k - 4));
  EXPECT_EQ(pca_.loadings.rows(), 2 * k);
  EXPECT_EQ(pca_.loadings.cols(), pca_.eigenvalues.size());
  EXPECT_EQ(pca_.percent.size(), pca_.eigenvalues.size());
  EXPECT_EQ(pca_.scores.rows(), n);
  EXPECT_EQ(pca_.scores.cols(), pca_.eigenvalues.size());
  EXPECT_EQ(pca_.tangent.rows(), n);
  EXPECT_EQ(pca_.tangent.cols(), 2 * k);
  EXPECT_EQ(pca_.centre.size(), 2 * k);
}

TEST_P(ShapePcaPropertiesTest, ScoresAreCentred) {
  for (Eigen::Index j = 0; j < pca_.scores.cols(); ++j) {
    const double sd = std::sqrt(pca_.eigenvalues(j));
    // The tolerance scales with each component's standard deviation, so small components are not
    // judged against large ones.
    EXPECT_NEAR(pca_.scores.col(j).mean(), 0.0, 1e-13 * sd) << "PC" << j + 1;
  }
}

TEST_P(ShapePcaPropertiesTest, LoadingsAreOrthonormal) {
  const Eigen::MatrixXd gram = pca_.loadings.transpose() * pca_.loadings;
  // Loadings are unit length and mutually orthogonal, so their Gram matrix is the identity.
  EXPECT_TRUE(gram.isIdentity(1e-13)) << gram;
}

TEST_P(ShapePcaPropertiesTest, EigenvaluesDescendAndAreTheScoresVariances) {
  const auto n = static_cast<double>(pca_.scores.rows());
  for (Eigen::Index j = 0; j < pca_.eigenvalues.size(); ++j) {
    SCOPED_TRACE("PC" + std::to_string(j + 1));
    EXPECT_GT(pca_.eigenvalues(j), 0.0);
    if (j > 0) {
      EXPECT_LE(pca_.eigenvalues(j), pca_.eigenvalues(j - 1));
    }
    const auto s = pca_.scores.col(j);
    // The sample variance uses divisor n − 1, the same divisor the eigenvalues must use.
    const double variance = (s.array() - s.mean()).square().sum() / (n - 1.0);
    EXPECT_NEAR(variance, pca_.eigenvalues(j), 1e-12 * pca_.eigenvalues(0));
  }
}

TEST_P(ShapePcaPropertiesTest, PercentagesAreOfTheTotalVariance) {
  const Eigen::Index n = pca_.tangent.rows();
  const Matrix centred = pca_.tangent.rowwise() - pca_.centre;
  // Total variance is the squared spread of the tangent coordinates about the centre, also over n
  // − 1.
  const double total = centred.squaredNorm() / static_cast<double>(n - 1);
  for (Eigen::Index j = 0; j < pca_.percent.size(); ++j) {
    EXPECT_NEAR(pca_.percent(j), 100.0 * pca_.eigenvalues(j) / total, 1e-11);
  }
  // The components hold all the variance there is.
  EXPECT_NEAR(pca_.percent.sum(), 100.0, 1e-9);
}

TEST_P(ShapePcaPropertiesTest, LargestLoadingOfEachComponentIsPositive) {
  for (Eigen::Index j = 0; j < pca_.loadings.cols(); ++j) {
    Eigen::Index largest = 0;
    // A component's sign is otherwise arbitrary. Fixing its largest absolute loading as positive
    // makes the output repeatable.
    pca_.loadings.col(j).cwiseAbs().maxCoeff(&largest);
    EXPECT_GT(pca_.loadings(largest, j), 0.0) << "PC" << j + 1;
  }
}

TEST_P(ShapePcaPropertiesTest, ShapeAtTheOriginIsTheCentre) {
  const Eigen::Index m = pca_.eigenvalues.size();
  // Every case has at least two components, so two different component indices can be used.
  ASSERT_GE(m, 2);
  // shapeAt takes two (component, score) pairs. With both scores zero it returns the centre
  // exactly.
  EXPECT_EQ(shapeAt(pca_, 0, 0.0, 1, 0.0), pca_.centre);
  EXPECT_EQ(shapeAt(pca_, static_cast<int>(m - 1), 0.0, 0, 0.0), pca_.centre);
  // A shape at scores (a, b) scores a and b again.
  const RowVector shape = shapeAt(pca_, 1, 0.03, 0, -0.02);
  const RowVector scores = (shape - pca_.centre) * pca_.loadings;
  EXPECT_NEAR(scores(0), -0.02, 1e-15);
  EXPECT_NEAR(scores(1), 0.03, 1e-15);
  for (Eigen::Index j = 2; j < m; ++j) EXPECT_NEAR(scores(j), 0.0, 1e-15);
  // The same component twice: the scores add.
  const RowVector twice = shapeAt(pca_, 0, 0.01, 0, 0.02);
  EXPECT_TRUE(twice.isApprox(pca_.centre + 0.03 * pca_.loadings.col(0).transpose(), 1e-15));
}

// The tangent coordinates lie on the plane that touches the sphere of
// unit-size shapes at the grand mean mu, and vary in none of the four
// directions a fit removes: the two translations, the turn (mu turned a
// quarter) and the size (mu itself).
TEST_P(ShapePcaPropertiesTest, TangentCoordinatesLieOnTheTangentPlane) {
  const Eigen::Index k = pca_.tangent.cols() / 2;
  const RowVector mu = pca_.grandmean.head(2 * k);
  // The grand mean's landmarks come back at unit size.
  EXPECT_NEAR(mu.norm(), 1.0, 1e-15);
  RowVector turned(2 * k), alongX = RowVector::Zero(2 * k), alongY = RowVector::Zero(2 * k);
  for (Eigen::Index i = 0; i < k; ++i) {
    // A quarter turn maps each landmark (x, y) to (−y, x).
    turned(2 * i) = -mu(2 * i + 1);
    turned(2 * i + 1) = mu(2 * i);
    // 1/√k in each x entry gives a unit vector, since k entries of 1/k sum to 1.
    alongX(2 * i) = 1.0 / std::sqrt(static_cast<double>(k));
    alongY(2 * i + 1) = 1.0 / std::sqrt(static_cast<double>(k));
  }
  for (Eigen::Index i = 0; i < pca_.tangent.rows(); ++i) {
    const RowVector v = pca_.tangent.row(i) - mu;
    // Specimens are held to 1e-15 and loadings to a looser 1e-12, since loadings come out of an
    // eigen decomposition.
    EXPECT_NEAR(v.dot(mu), 0.0, 1e-15) << "specimen " << i + 1;
    EXPECT_NEAR(v.dot(turned), 0.0, 1e-15) << "specimen " << i + 1;
    EXPECT_NEAR(v.dot(alongX), 0.0, 1e-15) << "specimen " << i + 1;
    EXPECT_NEAR(v.dot(alongY), 0.0, 1e-15) << "specimen " << i + 1;
  }
  for (Eigen::Index j = 0; j < pca_.loadings.cols(); ++j) {
    const RowVector l = pca_.loadings.col(j).transpose();
    EXPECT_NEAR(l.dot(mu), 0.0, 1e-12) << "PC" << j + 1;
    EXPECT_NEAR(l.dot(turned), 0.0, 1e-12) << "PC" << j + 1;
    EXPECT_NEAR(l.dot(alongX), 0.0, 1e-12) << "PC" << j + 1;
    EXPECT_NEAR(l.dot(alongY), 0.0, 1e-12) << "PC" << j + 1;
  }
}

// Each tangent point is the partial fit onto mu, projected: mu + (I - mu mu') x.
TEST_P(ShapePcaPropertiesTest, TangentCoordinatesAreThePartialFitProjected) {
  const Eigen::Index k = pca_.tangent.cols() / 2;
  const RowVector mu = pca_.grandmean.head(2 * k);
  Eigen::Index row = 0;
  for (std::size_t g = 0; g < c_.groups.size(); ++g) {
    // Specimens are refitted here with getpsup, group by group. Rows of the result follow the
    // groups in order, and within a group the specimens in order.
    const Matrix fitted = getpsup(c_.groups[g], pca_.grandmean);
    for (Eigen::Index i = 0; i < fitted.rows(); ++i, ++row) {
      const RowVector x = fitted.row(i).head(2 * k);
      // This is x projected onto the plane orthogonal to mu, then moved to touch at mu.
      const RowVector expected = mu + x - x.dot(mu) * mu;
      EXPECT_LT((pca_.tangent.row(row) - expected).cwiseAbs().maxCoeff(), 1e-15);
      // Group indices start at 0 and specimen numbers at 1.
      EXPECT_EQ(pca_.group[static_cast<std::size_t>(row)], static_cast<int>(g));
      EXPECT_EQ(pca_.specimen[static_cast<std::size_t>(row)], static_cast<int>(i + 1));
    }
  }
  EXPECT_EQ(row, pca_.tangent.rows());
  // The centre is the mean of the tangent rows.
  EXPECT_TRUE(pca_.centre.isApprox(pca_.tangent.colwise().mean(), 1e-15));
}

INSTANTIATE_TEST_SUITE_P(Sets, ShapePcaPropertiesTest, ::testing::Range<std::size_t>(0, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // Test names cannot contain spaces, so spaces become underscores.
                           std::string name = cases()[info.param].name;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

// Only the shape of the grand mean counts: moved, enlarged or turned, it gives
// the same scores (the tangent coordinates turn with it).
TEST(ShapePca, TheGrandMeanCountsByItsShape) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const ShapePca a = shapePca(groups, gm);
  RowVector moved = gm;
  // Every landmark is enlarged 3 times and shifted by (5, −2). The loop stops before the last
  // entry, so the size is left unchanged.
  for (Eigen::Index i = 0; i + 1 < moved.size(); i += 2) {
    moved(i) = 3.0 * gm(i) + 5.0;
    moved(i + 1) = 3.0 * gm(i + 1) - 2.0;
  }
  const ShapePca b = shapePca(groups, moved);
  // The moved mean is brought back to the original one, apart from rounding.
  EXPECT_TRUE(b.grandmean.isApprox(gm, 1e-14));
  // The size entry passes through exactly.
  EXPECT_EQ(b.grandmean(b.grandmean.size() - 1), gm(gm.size() - 1));
  EXPECT_LT((a.scores - b.scores).cwiseAbs().maxCoeff(), 1e-14);
  EXPECT_LT((a.tangent - b.tangent).cwiseAbs().maxCoeff(), 1e-14);
}

// Moving, enlarging and turning specimens changes nothing.
TEST(ShapePca, SpecimensCountByTheirShape) {
  std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const ShapePca a = shapePca(groups, gm);
  // A turn of 1.3 radians.
  const double c = std::cos(1.3), s = std::sin(1.3);
  for (Matrix& g : groups) {
    for (Eigen::Index i = 0; i < g.rows(); ++i) {
      for (Eigen::Index j = 0; j + 1 < g.cols(); j += 2) {
        const double x = g(i, j), y = g(i, j + 1);
        // Each landmark is turned, shrunk to 0.2 and shifted. The size column (the last) is left
        // as it is. The same grand mean is reused.
        g(i, j) = 0.2 * (c * x - s * y) + 7.0;
        g(i, j + 1) = 0.2 * (s * x + c * y) - 1.0;
      }
    }
  }
  const ShapePca b = shapePca(groups, gm);
  EXPECT_LT((a.scores - b.scores).cwiseAbs().maxCoeff(), 1e-13);
  EXPECT_TRUE(a.eigenvalues.isApprox(b.eigenvalues, 1e-12));
}

TEST(ShapePca, ShapesThatDoNotDifferHaveNoComponent) {
  Matrix one = variedSpecimens(1, 6, 8);
  Matrix same(4, one.cols());
  for (int i = 0; i < 4; ++i) {
    same.row(i) = one.row(0);
    // The first 12 entries are the 6 landmarks. Specimen i is enlarged 1 + i times, so all four
    // have one shape.
    same.row(i).head(12) *= 1.0 + i;  // enlarged only
  }
  const ShapePca pca = shapePca(std::vector<Matrix>{same}, RowVector(centerref(one).row(0)));
  // No variance leaves no component, yet every specimen still gets a row of scores.
  EXPECT_EQ(pca.eigenvalues.size(), 0);
  EXPECT_EQ(pca.scores.rows(), 4);
  EXPECT_EQ(pca.scores.cols(), 0);
  // Component indices are zero-based in calls and one-based in messages.
  expectError([&] { shapeAt(pca, 0, 1.0, 0, 0.0); },
              "The morphospace has 0 components with variance; there is no PC1");
  const std::string report = shapePcaReport(pca, {"same.txt"}, "given");
  EXPECT_NE(report.find("no component with variance"), std::string::npos) << report;
  // With no components, the CSV keeps only the specimen and group columns. Specimens are written
  // as file:number.
  EXPECT_EQ(shapePcaScoresCsv(pca, {"same.txt"}),
            "specimen,group\nsame.txt:1,1\nsame.txt:2,1\nsame.txt:3,1\nsame.txt:4,1\n");
}

TEST(ShapePca, ShapeAtRefusesComponentsNotKept) {
  const std::vector<Matrix> groups = threeGroups();
  const ShapePca pca = shapePca(groups, grandMeanOf(groups));
  ASSERT_EQ(pca.eigenvalues.size(), 10);
  // Index 10 is the eleventh component, one past the last of the 10.
  expectError([&] { shapeAt(pca, 10, 1.0, 0, 0.0); },
              "The morphospace has 10 components with variance; there is no PC11");
  // A negative index is refused as PC0.
  expectError([&] { shapeAt(pca, 0, 1.0, -1, 0.0); }, "there is no PC0");
}

// ---- refusals ------------------------------------------------------------------

TEST(ShapePcaErrors, NoGroup) {
  // An empty list of groups is refused before the grand mean is looked at.
  expectError([] { shapePca({}, RowVector::Zero(17)); },
              "No group is loaded: load data before the morphospace");
}

TEST(ShapePcaErrors, GroupsOfDifferentWidths) {
  // 7 and 6 landmarks give 15 and 13 columns.
  const std::vector<Matrix> groups = {variedSpecimens(5, 7, 1), variedSpecimens(5, 6, 2)};
  expectError([&] { shapePca(groups, grandMeanOf({groups[0]})); },
              "Group 2 has 13 columns where group 1 has 15; all groups need the same landmarks");
}

TEST(ShapePcaErrors, GrandMeanOfAnotherWidth) {
  const std::vector<Matrix> groups = {variedSpecimens(5, 7, 1)};
  expectError([&] { shapePca(groups, grandMeanOf({variedSpecimens(5, 6, 2)})); },
              "The grand mean has 13 numbers where the groups have 15: compute or load the "
              "grand mean again");
}

TEST(ShapePcaErrors, FewerThanThreeSpecimens) {
  // Specimens are counted over all groups: 1 + 1 = 2.
  const std::vector<Matrix> groups = {variedSpecimens(1, 7, 1), variedSpecimens(1, 7, 2)};
  expectError([&] { shapePca(groups, grandMeanOf(groups)); },
              "The morphospace needs at least three specimens in all; 2 loaded");
  // A group with no rows contributes nothing to the count.
  const std::vector<Matrix> empty = {Matrix(0, 15), variedSpecimens(2, 7, 3)};
  expectError([&] { shapePca(empty, grandMeanOf({empty[1]})); },
              "The morphospace needs at least three specimens in all; 2 loaded");
}

TEST(ShapePcaErrors, FewerThanThreeLandmarks) {
  // Two landmarks give rows of 5 numbers.
  const std::vector<Matrix> groups = {variedSpecimens(5, 2, 1)};
  expectError([&] { shapePca(groups, RowVector(groups[0].row(0))); },
              "The morphospace needs at least three landmarks, each specimen a row x1 y1 ... xk "
              "yk and its size; the groups have rows of 5 numbers");
  // An even width cannot be 2k + 1, so it is refused with the same message.
  const std::vector<Matrix> even = {Matrix::Ones(4, 16)};
  expectError([&] { shapePca(even, RowVector::Ones(16)); }, "the groups have rows of 16 numbers");
}

TEST(ShapePcaErrors, GrandMeanWithoutShape) {
  const std::vector<Matrix> groups = {variedSpecimens(5, 7, 1)};
  // Every coordinate is 2, so all landmarks coincide.
  RowVector point = RowVector::Constant(15, 2.0);
  expectError([&] { shapePca(groups, point); },
              "The grand mean has no shape (its landmarks all coincide, or a coordinate is not a "
              "number): compute or load the grand mean again");
  RowVector nan = grandMeanOf(groups);
  // A single NaN in the mean is enough to refuse it.
  nan(3) = std::numeric_limits<double>::quiet_NaN();
  expectError([&] { shapePca(groups, nan); }, "The grand mean has no shape");
}

TEST(ShapePcaErrors, SpecimenThatCannotBeFitted) {
  std::vector<Matrix> groups = {variedSpecimens(5, 7, 1), variedSpecimens(4, 7, 2)};
  const RowVector gm = grandMeanOf(groups);
  // The third row of the second group is collapsed to one point. The message numbers both specimen
  // and group from 1.
  groups[1].row(2).head(14).setConstant(4.0);
  expectError([&] { shapePca(groups, gm); },
              "Specimen 3 of group 2 cannot be fitted onto the grand mean: its landmarks all "
              "coincide or a coordinate is not a number");
  groups[1] = variedSpecimens(4, 7, 2);
  // An infinite coordinate in row 4 of group 1 is reported as specimen 5.
  groups[0](4, 7) = std::numeric_limits<double>::infinity();
  expectError([&] { shapePca(groups, gm); }, "Specimen 5 of group 1 cannot be fitted");
}

// ---- report and CSV texts --------------------------------------------------------

// A small result made by hand: two groups, three specimens, two components.
ShapePca handMade() {
  ShapePca p;
  // Seven entries mean 3 landmarks plus the size.
  p.grandmean = RowVector::Zero(7);
  p.tangent = Matrix::Zero(3, 6);
  p.centre = RowVector::Zero(6);
  p.loadings = Matrix::Zero(6, 2);
  p.loadings(0, 0) = 1.0 / 3.0;
  p.loadings(5, 1) = -0.125;
  p.eigenvalues.resize(2);
  p.eigenvalues << 0.00234567891234, 1.5e-05;
  p.percent.resize(2);
  p.percent << 93.75, 6.25;
  p.scores.resize(3, 2);
  // Group 1's mean scores are (0.1 + 0.3) / 2 = 0.2 and (−0.02 + 0.04) / 2 = 0.01. Group 2 has
  // only the one row.
  p.scores << 0.1, -0.02, 0.3, 0.04, -0.4, 1e-20;
  p.group = {0, 0, 1};
  p.specimen = {1, 2, 1};
  return p;
}

TEST(ShapePcaReport, EigenvaluesPercentagesAndGroupMeans) {
  // Eigenvalues are printed to eight significant digits, falling back to exponent form for
  // 1.5e-05. Percentages have four decimals, and the cumulative column runs 93.75 then 100.
  EXPECT_EQ(shapePcaReport(handMade(), {"gorf.txt", "a longer name.txt"}, "the test's own"),
            "Principal components of shape: 3 specimens in 2 groups, 3 landmarks\n"
            "Grand mean: the test's own\n"
            "Each specimen is fitted onto the grand mean (partial Procrustes fit: unit size,\n"
            "turned onto it) and projected into the tangent space at it.\n"
            "\n"
            "PC  Eigenvalue      % variance  Cumulative %\n"
            " 1  0.0023456789       93.7500       93.7500\n"
            " 2  1.5e-05             6.2500      100.0000\n"
            "\n"
            "Mean scores of the groups on the first 2 components\n"
            "Group  Specimens  File                        PC1           PC2\n"
            "    1          2  gorf.txt                    0.2          0.01\n"
            "    2          1  a longer name.txt          -0.4         1e-20\n");
}

TEST(ShapePcaReport, ShowsAtMostFourComponentsAndNamesGroupsWithoutFiles) {
  const std::vector<Matrix> groups = threeGroups();
  const ShapePca pca = shapePca(groups, grandMeanOf(groups));
  // Only one file name is given, so groups after the first are named by number, as in "group 3".
  const std::string report = shapePcaReport(pca, {"one.txt"}, "computed");
  EXPECT_NE(report.find("on the first 4 components\n"), std::string::npos);
  EXPECT_NE(report.find("PC4\n"), std::string::npos);
  EXPECT_EQ(report.find("PC5"), std::string::npos);
  EXPECT_NE(report.find("group 3"), std::string::npos);
  // All 10 components get an eigenvalue row, while the group means show just the first four.
  EXPECT_NE(report.find("\n10  "), std::string::npos) << "a row for every component";
}

TEST(ShapePcaCsv, ScoresOneRowPerSpecimen) {
  // Numbers are written with 17 significant digits, enough to read back the same double. A field
  // containing a comma or quotes is quoted, with its inner quotes doubled.
  EXPECT_EQ(
      shapePcaScoresCsv(handMade(), {"gorf.txt", "with, comma \"and\" quotes.txt"}),
      "specimen,group,PC1,PC2\n"
      "gorf.txt:1,1,0.10000000000000001,-0.02\n"
      "gorf.txt:2,1,0.29999999999999999,0.040000000000000001\n"
      "\"with, comma \"\"and\"\" quotes.txt:1\",2,-0.40000000000000002,9.9999999999999995e-21\n");
}

TEST(ShapePcaCsv, LoadingsOneRowPerLandmarkAndAxis) {
  // Each landmark gets one row for x and one for y, in coordinate order.
  EXPECT_EQ(shapePcaLoadingsCsv(handMade()), "landmark,axis,PC1,PC2\n"
                                             "1,x,0.33333333333333331,0\n"
                                             "1,y,0,0\n"
                                             "2,x,0,0\n"
                                             "2,y,0,0\n"
                                             "3,x,0,0\n"
                                             "3,y,0,-0.125\n");
}

// Every number reads back as the same double.
TEST(ShapePcaCsv, NumbersReadBackExactly) {
  const std::vector<Matrix> groups = threeGroups();
  const ShapePca pca = shapePca(groups, grandMeanOf(groups));
  std::istringstream in(shapePcaScoresCsv(pca, {"a.txt", "b.txt", "c.txt"}));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "specimen,group,PC1,PC2,PC3,PC4,PC5,PC6,PC7,PC8,PC9,PC10");
  Eigen::Index row = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    // The first read skips the specimen field. The second reads the group, which is numbered from
    // 1.
    std::getline(fields, field, ',');
    std::getline(fields, field, ',');
    EXPECT_EQ(field, std::to_string(pca.group[static_cast<std::size_t>(row)] + 1));
    for (Eigen::Index j = 0; j < pca.scores.cols(); ++j) {
      ASSERT_TRUE(std::getline(fields, field, ','));
      // An exact comparison: the text must parse back to the very same double.
      EXPECT_EQ(std::stod(field), pca.scores(row, j));
    }
    ++row;
  }
  EXPECT_EQ(row, pca.scores.rows());
}

// ---- convex hulls ---------------------------------------------------------------

using Points = std::vector<Eigen::Vector2d>;

TEST(ConvexHull, SquareWithInteriorAndEdgePoints) {
  // The set includes interior points, points on edges and a repeated corner. Only the four corners
  // remain, counter-clockwise from (0, 0).
  const Points points = {{0.5, 0.5}, {1, 1},   {0, 1},     {0.2, 0.7}, {1, 0},   {0, 0},
                         {0.5, 0},   {1, 0.5}, {0.9, 0.1}, {0, 0.25},  {0.5, 1}, {1, 1}};
  EXPECT_EQ(convexHull(points), (Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(ConvexHull, StartsAtTheLowestThenLeftmostAndTurnsLeft) {
  // (0, −1) and (2, −1) share the lowest y, so the leftmost starts the hull.
  const Points points = {{3, 2}, {-1, 4}, {2, -1}, {0, -1}, {1, 1}, {-2, 1}};
  EXPECT_EQ(convexHull(points), (Points{{0, -1}, {2, -1}, {3, 2}, {-1, 4}, {-2, 1}}));
}

TEST(ConvexHull, CollinearPointsGiveTheTwoEnds) {
  // Collinear input, including a repeated point, collapses to its two extreme points.
  EXPECT_EQ(convexHull({{2, 2}, {0, 0}, {1, 1}, {3, 3}, {1, 1}}), (Points{{0, 0}, {3, 3}}));
  EXPECT_EQ(convexHull({{2, 0}, {0, 0}, {1, 0}}), (Points{{0, 0}, {2, 0}}));
  EXPECT_EQ(convexHull({{0, 2}, {0, 0}, {0, 1}}), (Points{{0, 0}, {0, 2}}));
}

TEST(ConvexHull, FewerThanThreeDistinctPoints) {
  EXPECT_EQ(convexHull({}), Points{});
  EXPECT_EQ(convexHull({{1, 2}}), (Points{{1, 2}}));
  EXPECT_EQ(convexHull({{1, 2}, {1, 2}, {1, 2}}), (Points{{1, 2}}));
  // Duplicates are merged before anything else, so two distinct points give two entries.
  EXPECT_EQ(convexHull({{3, 4}, {1, 2}, {3, 4}}), (Points{{1, 2}, {3, 4}}));
}

TEST(ConvexHull, PointsThatAreNotFiniteAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Points with a NaN coordinate are dropped before the hull is built.
  EXPECT_EQ(convexHull({{0, 0}, {nan, 1}, {1, 0}, {0, 1}, {1, nan}}),
            (Points{{0, 0}, {1, 0}, {0, 1}}));
}

// Scattered points: the corners turn strictly left, and every point lies
// inside or on the hull.
TEST(ConvexHull, EnclosesScatteredPoints) {
  // A fixed seed keeps the point cloud the same on every run. The y spread is 0.3 of the x spread.
  std::mt19937_64 random(11);
  std::normal_distribution<double> normal;
  Points points;
  for (int i = 0; i < 300; ++i) points.emplace_back(normal(random), 0.3 * normal(random));
  const Points hull = convexHull(points);
  ASSERT_GE(hull.size(), 3u);
  // Positive when o→a→b turns left.
  const auto cross = [](const Eigen::Vector2d& o, const Eigen::Vector2d& a,
                        const Eigen::Vector2d& b) {
    return (a - o).x() * (b - o).y() - (a - o).y() * (b - o).x();
  };
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Eigen::Vector2d& a = hull[i];
    const Eigen::Vector2d& b = hull[(i + 1) % hull.size()];
    // Strictly left turns mean no vertex lies on a straight edge.
    EXPECT_GT(cross(a, b, hull[(i + 2) % hull.size()]), 0.0);
    // Every point lies to the left of, or on, every edge, within rounding.
    for (const Eigen::Vector2d& p : points) EXPECT_GE(cross(a, b, p), -1e-12);
  }
  for (const Eigen::Vector2d& h : hull) {
    // No hull vertex lies lower than the first, or level with it and further left.
    EXPECT_TRUE(h.y() > hull[0].y() || (h.y() == hull[0].y() && h.x() >= hull[0].x()));
  }
}

// ---- confidence ellipses -------------------------------------------------------------

constexpr double kChi2 = 5.991464547107979;

// Squared Mahalanobis distance of p from mean m under covariance s.
double mahalanobis(const Eigen::Vector2d& p, const Eigen::Vector2d& m, const Eigen::Matrix2d& s) {
  return (p - m).dot(s.inverse() * (p - m));
}

// Four points at (+-a, 0) and (0, +-b) about (5, -3): mean (5, -3) and
// covariance diag(2a^2 / 3, 2b^2 / 3); then the same turned by 30 degrees.
TEST(ConfidenceEllipse, LiesWhereTheChiSquareQuantileSays) {
  // kChi2 is the 95% quantile of the chi-square distribution with two degrees of freedom.
  const double a = 3.0, b = 1.0;
  const Eigen::Vector2d m(5, -3);
  for (const double angle : {0.0, std::numbers::pi / 6}) {
    SCOPED_TRACE(angle);
    const Eigen::Matrix2d turn = Eigen::Rotation2Dd(angle).toRotationMatrix();
    Points points;
    for (const Eigen::Vector2d& d : {Eigen::Vector2d(a, 0), Eigen::Vector2d(-a, 0),
                                     Eigen::Vector2d(0, b), Eigen::Vector2d(0, -b)}) {
      points.push_back(m + turn * d);
    }
    // The covariance uses divisor n − 1 = 3: the two points at ±a give 2a²/3, which is 6 for a =
    // 3.
    const Eigen::Matrix2d s =
        turn * Eigen::Vector2d(2 * a * a / 3, 2 * b * b / 3).asDiagonal() * turn.transpose();
    const Points ellipse = confidenceEllipse(points, 60);
    // 60 segments give 61 points, the last repeating the first to close the curve.
    ASSERT_EQ(ellipse.size(), 61u);
    EXPECT_EQ(ellipse.front(), ellipse.back());
    for (const Eigen::Vector2d& p : ellipse) EXPECT_NEAR(mahalanobis(p, m, s), kChi2, 1e-12);
    // It starts at an end of the major axis: sqrt(chi2 * 2a^2 / 3) from the
    // mean along the turned x axis.
    const Eigen::Vector2d start = ellipse.front() - m;
    // For a = 3 this is √(5.9915 × 6), about 5.996.
    EXPECT_NEAR(start.norm(), std::sqrt(kChi2 * 2 * a * a / 3), 1e-12);
    EXPECT_NEAR(std::abs(start.normalized().dot(turn.col(0))), 1.0, 1e-12);
    // Evenly spaced in the angle of the parametrisation: the quarter point is
    // at an end of the minor axis.
    EXPECT_NEAR((ellipse[15] - m).norm(), std::sqrt(kChi2 * 2 * b * b / 3), 1e-12);
  }
}

TEST(ConfidenceEllipse, DefaultsToOneHundredAndTwentySegments) {
  // With no count given, 120 segments give 121 points.
  EXPECT_EQ(confidenceEllipse({{0, 0}, {1, 0}, {0, 1}}).size(), 121u);
}

TEST(ConfidenceEllipse, EmptyWithoutASpread) {
  EXPECT_TRUE(confidenceEllipse({}).empty());
  // Fewer than three points, points on one line, coincident points and an infinite coordinate all
  // give no ellipse. So does a count of only 2 segments.
  EXPECT_TRUE(confidenceEllipse({{0, 0}, {1, 2}}).empty());
  EXPECT_TRUE(confidenceEllipse({{0, 0}, {1, 2}, {2, 4}, {-1, -2}}).empty()) << "on one line";
  EXPECT_TRUE(confidenceEllipse({{1, 1}, {1, 1}, {1, 1}}).empty());
  EXPECT_TRUE(
      confidenceEllipse({{0, 0}, {1, 0}, {0, std::numeric_limits<double>::infinity()}}).empty());
  EXPECT_TRUE(confidenceEllipse({{0, 0}, {1, 0}, {0, 1}}, 2).empty());
}

}  // namespace
}  // namespace morvane

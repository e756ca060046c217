// SPDX-License-Identifier: GPL-3.0-or-later
// Estimates of missing landmarks: the spline's exact recovery of a
// similarity or affine image of its reference, estimates that do not depend
// on the order of the specimens, the refusals, and both methods against an
// independent implementation in R (tests/data/missing_landmarks_crosscheck.txt,
// written by scripts/missing_landmarks_fixture.R).
#include "splines/missing_landmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "geometry/consensus.h"
#include "test_support.h"

namespace morvane {
namespace {

using morvane::testing::expectError;
// A missing landmark is written as NaN in both of its coordinates; every incomplete row below is
// built this way.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// row with landmarks (1-based) made missing.
RowVector without(RowVector row, const std::vector<int>& landmarks) {
  // Landmark i, counted from 1, takes columns 2i-2 and 2i-1. For example, landmark 3 takes columns
  // 4 and 5. Columns past the listed landmarks, such as the trailing one, are left as they were.
  for (const int i : landmarks) row(2 * i - 2) = row(2 * i - 1) = kNaN;
  return row;
}

// The row taken through x -> a x + b y + e, y -> c x + d y + f.
RowVector affineImage(const RowVector& row, double a, double b, double c, double d, double e,
                      double f) {
  RowVector out = row;
  // The loop stops while 2i+1 is still inside the row. With 17 columns, i runs from 0 to 7, and
  // the odd last column keeps the value copied from row.
  for (Eigen::Index i = 0; 2 * i + 1 < row.size(); ++i) {
    out(2 * i) = a * row(2 * i) + b * row(2 * i + 1) + e;
    out(2 * i + 1) = c * row(2 * i) + d * row(2 * i + 1) + f;
  }
  return out;
}

TEST(SplineEstimate, AnAffineImageOfTheReferenceGetsItsLandmarksBackExactly) {
  const RowVector reference = getconsensuspcafull(test_data::apeGroup("gorf")).y;
  const double c = std::cos(0.7), s = std::sin(0.7);
  const struct {
    const char* label;
    RowVector image;
  } cases[] = {
      {"the reference itself", reference},
      {"a similarity", affineImage(reference, 150 * c, -150 * s, 150 * s, 150 * c, 40, -12)},
      {"a shear and stretch", affineImage(reference, 2.0, 0.7, -0.2, 0.5, 3, 4)},
  };
  for (const auto& [label, image] : cases) {
    SCOPED_TRACE(label);
    // Even the largest removal leaves three of the eight landmarks known. That is enough for a
    // spline, and each image is an exact affine map of the reference, so the estimate should land
    // on the image itself.
    for (const std::vector<int>& gone : {std::vector<int>{3}, {1, 8}, {2, 4, 6, 7, 8}}) {
      const RowVector estimated = estimateBySpline(without(image, gone), reference);
      // The tolerance is relative to the largest landmark coordinate. The similarity scales by 150
      // and shifts by 40, so an absolute bound would not fit every case.
      const double scale = image.head(16).cwiseAbs().maxCoeff();
      for (Eigen::Index j = 0; j < 16; ++j) EXPECT_NEAR(estimated(j), image(j), 1e-12 * scale);
      // The trailing column 16 passes through untouched, so it is compared exactly.
      EXPECT_EQ(estimated(16), image(16));
    }
  }
}

// The group's rows with the fixture's landmarks made missing: specimen 1
// lacks landmark 3, specimen 2 landmarks 1 and 5, specimen 3 landmarks 2, 4
// and 7.
const std::map<int, std::vector<int>> kRemoved = {{1, {3}}, {2, {1, 5}}, {3, {2, 4, 7}}};

// Specimens are counted from 1, so row specimen-1 is changed. In all, 1 + 2 + 3 = 6 landmarks go
// missing, which is the estimatedCount expected below.
Matrix incompleteApes(const std::string& name) {
  Matrix group = test_data::apeGroup(name);
  for (const auto& [specimen, gone] : kRemoved)
    group.row(specimen - 1) = without(group.row(specimen - 1), gone);
  return group;
}

TEST(CompleteGroup, EstimatesDoNotDependOnTheOrderOfTheSpecimens) {
  const Matrix group = incompleteApes("panm");
  std::vector<Eigen::Index> order(static_cast<std::size_t>(group.rows()));
  std::iota(order.begin(), order.end(), 0);
  std::reverse(order.begin(), order.end());
  // First reversing and then rotating by 5 gives a permutation that moves the three incomplete
  // rows. With n rows, shuffled row 0 is group row n-6.
  std::rotate(order.begin(), order.begin() + 5, order.end());
  Matrix shuffled(group.rows(), group.cols());
  for (std::size_t i = 0; i < order.size(); ++i)
    shuffled.row(Eigen::Index(i)) = group.row(order[i]);
  for (const EstimationMethod method :
       {EstimationMethod::ThinPlateSpline, EstimationMethod::Regression}) {
    SCOPED_TRACE(estimationMethodName(method));
    const CompletedGroup a = completeGroup(group, method, Matrix(), "panm.txt");
    const CompletedGroup b = completeGroup(shuffled, method, Matrix(), "panm.txt");
    EXPECT_EQ(a.estimatedCount, 6);
    EXPECT_EQ(a.incompleteSpecimens, 3);
    EXPECT_FALSE(a.pooledReference);
    // estimated is indexed by the 0-based specimen and holds 1-based landmark numbers, in the
    // order kRemoved lists them.
    EXPECT_EQ(a.estimated[1], (std::vector<int>{1, 5}));
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (Eigen::Index j = 0; j < group.cols(); ++j) {
        // Shuffled row i is the same specimen as row order[i] of the unshuffled group. The two are
        // compared within 1e-9 rather than exactly.
        EXPECT_NEAR(b.rows(Eigen::Index(i), j), a.rows(order[i], j), 1e-9);
      }
    }
  }
}

TEST(CompleteGroup, AGroupWithNothingMissingComesBackAsItIs) {
  const Matrix group = test_data::apeGroup("gorf");
  for (const EstimationMethod method :
       {EstimationMethod::ThinPlateSpline, EstimationMethod::Regression}) {
    const CompletedGroup c = completeGroup(group, method, Matrix(), "gorf.txt");
    EXPECT_EQ(c.rows, group);
    EXPECT_EQ(c.estimatedCount, 0);
  }
}

// A group with fewer than two complete specimens takes its reference from the
// complete specimens of all groups, and says so.
TEST(CompleteGroup, TooFewCompleteSpecimensTakeThePooledOnes) {
  Matrix group = test_data::apeGroup("gorf").topRows(4);
  // Rows 0, 1 and 2 lose landmarks 2, 3 and 4. Only row 3 stays complete, and one complete
  // specimen is too few, so the reference must come from the pooled rows.
  for (Eigen::Index r = 0; r < 3; ++r) group.row(r) = without(group.row(r), {int(r) + 2});
  const Matrix pooled = test_data::apeGroup("gorm");
  const CompletedGroup c =
      completeGroup(group, EstimationMethod::ThinPlateSpline, pooled, "gorf.txt");
  EXPECT_TRUE(c.pooledReference);
  EXPECT_TRUE(c.rows.allFinite());
  EXPECT_EQ(c.rows.row(3), group.row(3));
}

TEST(CompleteGroup, RefusesWhatItCannotEstimateNamingFileSpecimenAndLandmark) {
  const Matrix gorf = test_data::apeGroup("gorf");
  Matrix fewKnown = gorf;
  // Specimen 5 keeps only landmarks 4 and 7. The message lists the six missing ones in ascending
  // order.
  fewKnown.row(4) = without(gorf.row(4), {1, 2, 3, 5, 6, 8});
  expectError(
      [&] { completeGroup(fewKnown, EstimationMethod::ThinPlateSpline, Matrix(), "gorf.txt"); },
      "The file gorf.txt: specimen 5 has fewer than three known landmarks (missing: 1, 2, 3, "
      "5, 6, 8)");
  Matrix everywhere = gorf;
  for (Eigen::Index r = 0; r < gorf.rows(); ++r) everywhere.row(r) = without(gorf.row(r), {6});
  expectError(
      [&] { completeGroup(everywhere, EstimationMethod::Regression, Matrix(), "gorf.txt"); },
      "The file gorf.txt: landmark 6 is missing in every specimen");
  // Only row 2 is complete, and the pooled matrix passed is empty. That is why the message says
  // all groups are short too.
  Matrix lonely = gorf.topRows(3);
  lonely.row(0) = without(gorf.row(0), {2});
  lonely.row(1) = without(gorf.row(1), {3});
  expectError(
      [&] { completeGroup(lonely, EstimationMethod::ThinPlateSpline, Matrix(), "gorf.txt"); },
      "The file gorf.txt has fewer than two complete specimens, and so have all groups");
  // Seven known landmarks are fifteen coefficients: ten complete specimens are
  // too few.
  Matrix small = gorf.topRows(11);
  // Rows 1 to 10 are the ten complete specimens. Row 0 lacks landmark 4, leaving seven known
  // landmarks.
  small.row(0) = without(gorf.row(0), {4});
  expectError(
      [&] { completeGroup(small, EstimationMethod::Regression, Matrix(), "gorf.txt"); },
      "The file gorf.txt, specimen 1: The regression estimate from 7 known landmarks has 15 "
      "coefficients and needs more complete specimens than that; there are 10");
  // The reference itself has landmark 2 missing, so the call is refused even though the row to
  // estimate lacks a different landmark.
  expectError([&] { estimateBySpline(without(gorf.row(0), {1}), without(gorf.row(1), {2})); },
              "The spline's reference has a missing landmark");
}

// Estimated again from the whole sample, the estimates are the load's; from
// a draw, they are the method's from the complete specimens drawn, one per
// specimen however often it was drawn, and only where there were estimates.
TEST(ReplicateEstimation, EstimatesAgainFromTheCompleteSpecimensDrawn) {
  const Matrix group = incompleteApes("pongof");
  std::vector<Eigen::Index> all(static_cast<std::size_t>(group.rows()));
  std::iota(all.begin(), all.end(), 0);
  // Incomplete specimens 2 and 3 (twice), complete ones 4 to 19 and 5 again.
  std::vector<Eigen::Index> draw = {1, 2, 2};
  for (Eigen::Index r = 3; r < 19; ++r) draw.push_back(r);
  draw.push_back(4);
  for (const EstimationMethod method :
       {EstimationMethod::ThinPlateSpline, EstimationMethod::Regression}) {
    SCOPED_TRACE(estimationMethodName(method));
    const CompletedGroup c = completeGroup(group, method, Matrix(), "pongof.txt");
    const Reestimate again = replicateEstimation(c.rows, c.estimated, method);
    // The re-estimator is non-empty because c.estimated lists landmarks. The check after the loop
    // shows that an empty list gives an empty one.
    ASSERT_TRUE(again);
    Matrix rows = c.rows;
    // Every row is drawn once, in order, and re-estimated in place. The result must match the
    // load's completion within 1e-9 of the mean of column 16.
    again(all, all, rows);
    EXPECT_LT((rows - c.rows).cwiseAbs().maxCoeff(), 1e-9 * c.rows.col(16).mean());

    Matrix drawn(static_cast<Eigen::Index>(draw.size()), group.cols());
    for (std::size_t i = 0; i < draw.size(); ++i) drawn.row(Eigen::Index(i)) = c.rows.row(draw[i]);
    // The complete rows are taken from the uncompleted group in draw order, so row 4 appears twice
    // and counts twice in the mean or regression.
    Matrix complete(static_cast<Eigen::Index>(draw.size()) - 3, group.cols());
    for (std::size_t i = 3; i < draw.size(); ++i)
      complete.row(Eigen::Index(i) - 3) = group.row(draw[i]);
    rows = drawn;
    again(draw, draw, rows);
    // The expected estimate starts from the NaN-marked row of the group. It uses either the spline
    // from the Procrustes mean of the complete rows drawn or a regression fitted to them.
    const auto expected = [&](Eigen::Index specimen) -> RowVector {
      return method == EstimationMethod::ThinPlateSpline
                 ? estimateBySpline(group.row(specimen), fullProcrustesMean(complete))
                 : RegressionEstimator(complete).estimate(group.row(specimen));
    };
    EXPECT_LT((rows.row(0) - expected(1)).cwiseAbs().maxCoeff(), 1e-9 * group(1, 16));
    EXPECT_LT((rows.row(1) - expected(2)).cwiseAbs().maxCoeff(), 1e-9 * group(2, 16));
    // Specimen 3 was drawn twice and gets the same estimate in both of its rows.
    EXPECT_EQ(rows.row(2), rows.row(1));
    // The estimate from the draw differs from the one made from the whole sample.
    EXPECT_NE(rows.row(1), drawn.row(1));
    // Complete rows drawn are left as they were.
    EXPECT_EQ(rows.bottomRows(rows.rows() - 3), drawn.bottomRows(rows.rows() - 3));

    // One complete specimen drawn: too few to estimate from, the load's
    // estimates stand.
    const std::vector<Eigen::Index> few = {0, 1, 2, 7};
    Matrix fewRows(4, group.cols());
    for (std::size_t i = 0; i < few.size(); ++i) fewRows.row(Eigen::Index(i)) = c.rows.row(few[i]);
    const Matrix before = fewRows;
    again(few, few, fewRows);
    EXPECT_EQ(fewRows, before);
  }
  EXPECT_FALSE(replicateEstimation(test_data::apeGroup("gorf"), {}, EstimationMethod::Regression));
  // Method names are matched as full words. An unknown name is refused, and the message quotes it.
  EXPECT_EQ(estimationMethodNamed("regression"), EstimationMethod::Regression);
  EXPECT_EQ(estimationMethodNamed("thin-plate spline"), EstimationMethod::ThinPlateSpline);
  expectError([] { estimationMethodNamed("guess"); },
              "No method of estimating missing landmarks is called \"guess\"");
}

TEST(MissingLandmarksCrosscheck, BothMethodsAgreeWithTheIndependentImplementation) {
  struct Key {
    std::string method, group;
    int specimen, landmark;
    // The defaulted comparison orders keys by method, then group, specimen and landmark. std::map
    // needs this ordering.
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, std::pair<double, double>> expected;
  for (const test_data::FixtureLine& line :
       test_data::fixtureLines("missing_landmarks_crosscheck.txt")) {
    // Only lines keyed "estimate" are read. Each must hold two words, the method and group, and
    // four numbers: specimen, landmark, x and y.
    if (line.key != "estimate") continue;
    const std::vector<double>& v = line.numbers;
    ASSERT_EQ(line.words.size(), 2u) << "line " << line.lineNumber;
    ASSERT_EQ(v.size(), 4u) << "line " << line.lineNumber;
    Key k{line.words[0], line.words[1], static_cast<int>(v[0]), static_cast<int>(v[1])};
    expected[k] = {v[2], v[3]};
  }
  // Each group has six removed landmarks and two methods, so it contributes twelve entries.
  ASSERT_EQ(expected.size(), 72u);
  for (const std::string& name : test_data::apeGroupNames()) {
    const Matrix group = incompleteApes(name);
    // The tolerance scale is the mean of column 16 of the group before any landmark was removed.
    const double size = test_data::apeGroup(name).col(16).mean();
    for (const EstimationMethod method :
         {EstimationMethod::ThinPlateSpline, EstimationMethod::Regression}) {
      // The fixture's method words are "spline" and "regression", which is not what
      // estimationMethodName returns.
      const std::string word = method == EstimationMethod::Regression ? "regression" : "spline";
      const CompletedGroup c = completeGroup(group, method, Matrix(), name + ".txt");
      for (const auto& [specimen, gone] : kRemoved) {
        for (const int landmark : gone) {
          SCOPED_TRACE(word + " " + name + " specimen " + std::to_string(specimen) + " landmark " +
                       std::to_string(landmark));
          const auto it = expected.find({word, name, specimen, landmark});
          ASSERT_NE(it, expected.end());
          // The x coordinate of landmark L is in column 2L-2, and its y coordinate is in column
          // 2L-1.
          EXPECT_NEAR(c.rows(specimen - 1, 2 * landmark - 2), it->second.first, 1e-10 * size);
          EXPECT_NEAR(c.rows(specimen - 1, 2 * landmark - 1), it->second.second, 1e-10 * size);
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvane

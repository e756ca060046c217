// SPDX-License-Identifier: GPL-3.0-or-later
// Disparity among group means: closed forms for two groups, the partial
// disparities, the grand mean kept or replaced, and the bootstrap over it.
#include "disparity/mean_disparity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "disparity_test_support.h"
#include "geometry/consensus.h"
#include "platform/error.h"

namespace morvane {
namespace {

using testing::allometricGroup;
using testing::baseShape;
using testing::procrustesAngle;
using testing::scatteredGroup;
using Complex = std::complex<double>;

// Specimens that are all the same shape, moved, turned and scaled.
Matrix copiesOf(const RowVector& shape, int n) {
  Matrix g(n, shape.size() + 1);
  for (int i = 0; i < n; ++i) {
    const Complex a = std::polar(1.0 + 0.3 * i, 0.4 * i);
    const Complex b(2.0 * i, -1.0 * i);
    for (Eigen::Index j = 0; j + 1 < shape.size(); j += 2) {
      const Complex z = a * Complex(shape(j), shape(j + 1)) + b;
      g(i, j) = z.real();
      g(i, j + 1) = z.imag();
    }
    g(i, shape.size()) = 10.0 + i;
  }
  return g;
}

RowVector otherShape() {
  RowVector s = baseShape();
  s(4) += 0.6;
  s(9) -= 0.5;
  s(13) += 0.3;
  return s;
}

// The consensus stops when the mean moves by less than k 2^-26 (summed
// squares), so the means, and the distances from them, are good to about 1e-8.
constexpr double kConsensusTol = 1e-7;

// For two shapes at Procrustes angle rho, the full Procrustes mean lies at rho/2
// from each: full distances sin(rho/2), so D = 2 sin^2(rho/2) / (2 - 1) =
// 1 - cos(rho); partial distances 2 sin(rho/4), so D = 8 sin^2(rho/4).
TEST(MeanDisparity, TwoGroupsOfOneShapeEachHaveTheClosedForm) {
  const std::vector<Matrix> groups = {copiesOf(baseShape(), 5), copiesOf(otherShape(), 4)};
  const double rho = procrustesAngle(baseShape(), otherShape());
  ASSERT_GT(rho, 0.05);
  const RowVector unused = RowVector::Zero(17);
  const Matrix means = groupMeans(groups);
  for (FitOrder order : {FitOrder::FitThenAlign, FitOrder::AlignThenFit}) {
    const MeansAboutGrandMean full =
        meansAboutGrandMean(means, unused, 1, order, DistanceKind::Full);
    EXPECT_NEAR(full.disparity, 1 - std::cos(rho), kConsensusTol);
    EXPECT_NEAR(full.distances(0), std::sin(rho / 2), kConsensusTol);
    EXPECT_NEAR(full.distances(1), std::sin(rho / 2), kConsensusTol);
    const MeansAboutGrandMean partial =
        meansAboutGrandMean(means, unused, 1, order, DistanceKind::Partial);
    EXPECT_NEAR(partial.disparity, 8 * std::pow(std::sin(rho / 4), 2), kConsensusTol);
  }
}

// Groups on their allometric lines, moved to their target sizes, become single
// shapes: base_g + slope_g T_g. Their disparity has the closed form above.
TEST(MeanDisparity, SizeCorrectedMeansAreTheShapesAtTheTargetSizes) {
  RowVector slope1(16), slope2(16);
  for (Eigen::Index j = 0; j < 16; ++j) {
    slope1(j) = 0.2 * std::cos(0.7 * double(j));
    slope2(j) = 0.15 * std::sin(1.3 * double(j));
  }
  const std::vector<Matrix> groups = {allometricGroup(baseShape(), slope1, {8, 15, 11, 30, 21}),
                                      allometricGroup(otherShape(), slope2, {40, 25, 33, 52})};
  const std::vector<double> targets = {std::log(12.0), std::log(45.0)};
  const RowVector at1 = baseShape() + slope1 * targets[0];
  const RowVector at2 = otherShape() + slope2 * targets[1];
  const double rho = procrustesAngle(at1, at2);

  const Matrix means = sizeCorrectedGroupMeans(groups, targets);
  EXPECT_NEAR(procrustesAngle(means.row(0), at1), 0.0, 1e-6);
  EXPECT_NEAR(procrustesAngle(means.row(1), at2), 0.0, 1e-6);
  const MeansAboutGrandMean r = meansAboutGrandMean(means, RowVector::Zero(17), 2,
                                                    FitOrder::FitThenAlign, DistanceKind::Full);
  EXPECT_NEAR(r.disparity, 1 - std::cos(rho), kConsensusTol);
  // Without size correction the same groups are far more spread.
  const double raw = meansAboutGrandMean(groupMeans(groups), RowVector::Zero(17), 1,
                                         FitOrder::FitThenAlign, DistanceKind::Full)
                         .disparity;
  EXPECT_GT(std::abs(raw - r.disparity), 1e-3);
}

std::vector<Matrix> fourScatteredGroups() {
  return {scatteredGroup(baseShape(), {10, 12, 14, 11, 13}, 0.15, 0),
          scatteredGroup(otherShape(), {20, 22, 19, 25}, 0.12, 1),
          scatteredGroup(baseShape() * 1.5, {30, 28, 35, 31, 29, 33}, 0.2, 2),
          scatteredGroup(otherShape(), {15, 18, 16}, 0.25, 3)};
}

TEST(MeanDisparity, PartialDisparitiesAddUpToTheTotal) {
  const std::vector<Matrix> groups = fourScatteredGroups();
  const std::vector<double> targets = {2.5, 3.0, 3.4, 2.8};
  for (const MeanDisparity& r :
       {bootstrapGroupMeans(groups, RowVector::Zero(17), 1, 100, 9),
        bootstrapSizeCorrectedMeans(groups, targets, RowVector::Zero(17), 1, 100, 9)}) {
    double sum = 0.0;
    for (Eigen::Index g = 0; g < 4; ++g)
      sum += r.observed.distances(g) * r.observed.distances(g) / 3;
    EXPECT_NEAR(sum, r.observed.disparity, 1e-15);
    EXPECT_EQ(r.groupStdev.size(), 4);
    EXPECT_LE(r.summary.lower, r.summary.upper);
    EXPECT_GT(r.summary.standard, 0.0);
  }
}

// The figure of replicates shows what the report summarises: the range marks
// at the report's positions of the values shown, and the partial disparities
// of every replicate adding up to its disparity.
TEST(MeanDisparity, ReplicatePanelsShowWhatTheReportSummarises) {
  const std::vector<Matrix> groups = fourScatteredGroups();
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  const MeanDisparity r = bootstrapGroupMeans(groups, RowVector::Zero(17), 1, 120, 4);
  const ReplicatePanels total = meanDisparityReplicates(r, names, false, false);
  ASSERT_EQ(total.panels.size(), 1u);
  const ReplicatePanels partial = meanDisparityReplicates(r, names, true, false);
  ASSERT_EQ(partial.panels.size(), 5u);
  EXPECT_EQ(partial.panels[4].quantity, "Partial disparity of d");
  std::vector<double> sorted = partial.panels[0].values;
  ASSERT_EQ(sorted.size(), 120u);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(partial.panels[0].lower, sorted[lowerRangePosition(120) - 1]);
  EXPECT_EQ(partial.panels[0].upper, sorted[upperRangePosition(120) - 1]);
  EXPECT_EQ(partial.panels[0].reported, r.observed.disparity);
  for (std::size_t b = 0; b < 120; ++b) {
    double sum = 0.0;
    for (std::size_t g = 1; g <= 4; ++g) sum += partial.panels[g].values[b];
    EXPECT_NEAR(sum, partial.panels[0].values[b], 1e-14 * partial.panels[0].values[b]);
  }
  for (std::size_t g = 1; g <= 4; ++g) {
    const double d = r.observed.distances(static_cast<Eigen::Index>(g - 1));
    EXPECT_DOUBLE_EQ(partial.panels[g].reported, d * d / 3);
    EXPECT_TRUE(std::isnan(partial.panels[g].lower));
  }
}

TEST(MeanDisparity, ALoadedGrandMeanIsKeptAndAnyOtherReplaced) {
  const std::vector<Matrix> groups = fourScatteredGroups();
  const Matrix means = groupMeans(groups);
  RowVector loaded(17);
  loaded << baseShape() * 0.01, 7.0;  // a loaded reference is used at its own size
  const MeansAboutGrandMean kept =
      meansAboutGrandMean(means, loaded, 3, FitOrder::AlignThenFit, DistanceKind::Full);
  EXPECT_EQ(kept.grandmean, pcaalign(loaded));
  // A grand mean that is replaced is not read: its width does not matter.
  const RowVector narrow = RowVector::Constant(11, 0.5);
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    for (const RowVector& old : {loaded, narrow}) {
      const MeansAboutGrandMean replaced =
          meansAboutGrandMean(means, old, type, FitOrder::AlignThenFit, DistanceKind::Full);
      EXPECT_EQ(replaced.grandmean, pcaalign(getconsensuspcafull(means).y));
    }
  }
}

TEST(MeanDisparity, GroupsOfIdenticalSpecimensGiveIdenticalReplicates) {
  // Every resample of a group of identical rows is the group itself.
  auto same = [](const RowVector& shape, int n) {
    Matrix g(n, 17);
    for (int i = 0; i < n; ++i) {
      g.row(i).head(16) = shape;
      g(i, 16) = 10.0;
    }
    return g;
  };
  const std::vector<Matrix> groups = {same(baseShape(), 4), same(otherShape(), 3),
                                      same(baseShape() + otherShape() * 0.5, 5)};
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    const MeanDisparity r = bootstrapGroupMeans(
        groups, pcaalign(getconsensuspcafull(groupMeans(groups)).y), type, 200, 3);
    EXPECT_EQ(r.summary.standard, 0.0);
    EXPECT_EQ(r.summary.lower, r.summary.upper);
    EXPECT_NEAR(r.summary.lower, r.observed.disparity, 1e-12);
    EXPECT_EQ(r.groupStdev, ColVector::Zero(3));
  }
}

TEST(MeanDisparity, ASeededBootstrapRepeats) {
  const std::vector<Matrix> groups = fourScatteredGroups();
  const std::vector<double> targets = {2.5, 3.0, 3.4, 2.8};
  const RowVector gm = RowVector::Zero(17);
  auto same = [](const MeanDisparity& a, const MeanDisparity& b) {
    return a.summary.lower == b.summary.lower && a.summary.upper == b.summary.upper &&
           a.summary.standard == b.summary.standard && a.groupStdev == b.groupStdev;
  };
  EXPECT_TRUE(
      same(bootstrapGroupMeans(groups, gm, 1, 100, 5), bootstrapGroupMeans(groups, gm, 1, 100, 5)));
  EXPECT_FALSE(
      same(bootstrapGroupMeans(groups, gm, 1, 100, 5), bootstrapGroupMeans(groups, gm, 1, 100, 6)));
  EXPECT_TRUE(same(bootstrapSizeCorrectedMeans(groups, targets, gm, 1, 100, 5),
                   bootstrapSizeCorrectedMeans(groups, targets, gm, 1, 100, 5)));
}

// A re-estimation sees each replicate's drawn specimens as they are in the
// group (from the same draws as without one), and what it writes is what the
// replicate measures. In the size-corrected bootstrap it is handed the whole
// group, its reference drawn first.
TEST(MeanDisparity, ReestimationSeesTheDrawnSpecimensAndIsMeasured) {
  const std::vector<Matrix> groups = fourScatteredGroups();
  const std::vector<double> targets = {2.5, 3.0, 3.4, 2.8};
  const RowVector gm = RowVector::Zero(17);
  std::atomic<int> calls{0};
  std::atomic<bool> wrong{false};
  const Matrix& second = groups[1];
  const Reestimate looks = [&](std::span<const Eigen::Index> from,
                               std::span<const Eigen::Index> drawn, Matrix& rows) {
    ++calls;
    bool ok = from.size() == static_cast<std::size_t>(second.rows()) &&
              drawn.size() == static_cast<std::size_t>(rows.rows());
    for (std::size_t i = 0; ok && i < drawn.size(); ++i) {
      ok = drawn[i] >= 0 && drawn[i] < second.rows() &&
           rows.row(Eigen::Index(i)) == second.row(drawn[i]);
    }
    if (!ok) wrong = true;
  };
  const std::vector<Reestimate> onlySecond = {{}, looks, {}, {}};
  const MeanDisparity plain = bootstrapGroupMeans(groups, gm, 1, 100, 5);
  const MeanDisparity looked = bootstrapGroupMeans(groups, gm, 1, 100, 5, {}, onlySecond);
  EXPECT_EQ(calls, 100);
  EXPECT_FALSE(wrong);
  EXPECT_EQ(looked.summary.values, plain.summary.values);

  calls = 0;
  const MeanDisparity residual =
      bootstrapSizeCorrectedMeans(groups, targets, gm, 1, 100, 5, {}, onlySecond);
  EXPECT_EQ(calls, 100);
  EXPECT_FALSE(wrong);
  EXPECT_EQ(residual.summary.values.size(), 100);

  // Every drawn specimen of group 2 replaced by its first: the group's mean
  // is that specimen's shape in every replicate, so its squared distance to
  // the grand mean varies only with the other groups.
  const Reestimate flattens = [&](std::span<const Eigen::Index>, std::span<const Eigen::Index>,
                                  Matrix& rows) { rows = second.row(0).replicate(rows.rows(), 1); };
  const MeanDisparity flat =
      bootstrapGroupMeans(groups, gm, 1, 100, 5, {}, std::vector<Reestimate>{{}, flattens});
  EXPECT_NE(flat.summary.values, plain.summary.values);
  const Matrix identical = second.topRows(1).replicate(second.rows(), 1);
  std::vector<Matrix> withCopies = groups;
  withCopies[1] = identical;
  const MeanDisparity copies = bootstrapGroupMeans(withCopies, gm, 1, 100, 5);
  for (Eigen::Index b = 0; b < 100; ++b) {
    EXPECT_NEAR(flat.groupReplicates(b, 1), copies.groupReplicates(b, 1), 1e-9);
  }
}

TEST(MeanDisparity, OutsideTheDomainTheErrorSaysWhy) {
  const std::vector<Matrix> groups = fourScatteredGroups();
  const RowVector gm = RowVector::Zero(17);
  const std::vector<double> targets = {2.5, 3.0, 3.4, 2.8};
  struct Case {
    const char* label;
    std::function<void()> call;
    const char* says;
  };
  std::vector<Matrix> oneSpecimen = groups;
  oneSpecimen[2] = groups[2].topRows(1);
  std::vector<Matrix> oneSize = groups;
  oneSize[1].col(16).setConstant(20.0);
  std::vector<Matrix> narrow = groups;
  narrow[3] = groups[3].rightCols(15);
  const std::vector<Case> cases = {
      {"one group",
       [&] {
         bootstrapGroupMeans({groups.data(), 1}, gm, 1, 100, 1);
       },
       "The bootstrapped disparity of group means needs at least two groups; 1 loaded"},
      {"one group's means",
       [&] {
         meansAboutGrandMean(groupMeans({groups.data(), 1}), gm, 1, FitOrder::AlignThenFit,
                             DistanceKind::Full);
       },
       "The disparity among group means needs at least two groups; 1 loaded"},
      {"one specimen", [&] { bootstrapGroupMeans(oneSpecimen, gm, 1, 100, 1); },
       "needs at least two specimens in every group; group 3 has 1"},
      {"other widths", [&] { bootstrapGroupMeans(narrow, gm, 1, 100, 1); },
       "Group 4 has 15 columns where group 1 has 17; all groups need the same landmarks"},
      {"loaded grand mean of another width",
       [&] { bootstrapGroupMeans(groups, RowVector::Zero(11), 3, 100, 1); },
       "The grand mean has 11 numbers where the groups have 17"},
      {"all of one size", [&] { bootstrapSizeCorrectedMeans(oneSize, targets, gm, 1, 100, 1); },
       "group 2 are all of one centroid size"},
      {"too few targets",
       [&] {
         bootstrapSizeCorrectedMeans(groups, {targets.data(), 3}, gm, 1, 100, 1);
       },
       "There are target sizes for 3 groups, but 4 groups are loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.call();
      ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace morvane

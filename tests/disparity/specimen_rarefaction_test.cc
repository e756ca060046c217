// SPDX-License-Identifier: GPL-3.0-or-later
// The rarefaction of specimens: the whole group and leave-one-out, the mean
// of the draws against its expected value, the summaries and the common
// size, chosen sizes and threads, progress and cancel, the report text and
// the refusals.
#include "disparity/specimen_rarefaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "comparison_test_support.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using morvane::testing::expectError;
using morvane::testing::grandMeanOf;
using morvane::testing::Groups;
using morvane::testing::kComparedMetrics;
using morvane::testing::kComparisonRounding;
using morvane::testing::ReestimationProbe;
using morvane::testing::sameNumbers;
using morvane::testing::threeGroups;
using morvane::testing::variedSpecimens;
using morvane::testing::withThreads;

// m = n draws the whole group: every draw is the group's disparity. m = n - 1
// leaves one specimen out: every draw is one of the n leave-one-out values
// (each computed here from the group without that specimen, fitted onto the
// same grand mean), and 1000 draws meet all of them.
TEST(RarefySpecimens, WholeGroupAndLeaveOneOut) {
  const std::vector<Matrix> groups = {variedSpecimens(8, 6, 51), variedSpecimens(6, 6, 52, 0.08)};
  const RowVector gm = grandMeanOf(groups);
  for (const DisparityMetric metric : kComparedMetrics) {
    SCOPED_TRACE(disparityMetricName(metric));
    const SpecimenRarefaction r = rarefySpecimens(groups, gm, metric, 1000, {}, 9);
    for (std::size_t g = 0; g < 2; ++g) {
      SCOPED_TRACE(g);
      const RarefactionCurve& c = r.curves[g];
      const auto n = static_cast<int>(groups[g].rows());
      ASSERT_EQ(c.sizes.back(), n);
      ASSERT_EQ(c.values.rows(), 1000);
      ASSERT_EQ(c.values.cols(), static_cast<Eigen::Index>(c.sizes.size()));
      const auto e = static_cast<Eigen::Index>(g);
      const double whole = groupDisparities(groups, gm, metric).disparity(e);
      EXPECT_EQ(c.observed, whole);
      const Eigen::Index last = c.values.cols() - 1;
      EXPECT_LE((c.values.col(last).array() - whole).abs().maxCoeff(), kComparisonRounding * whole);

      std::vector<double> leaveOneOut;
      for (int i = 0; i < n; ++i) {
        std::vector<Matrix> without = groups;
        Matrix& x = without[g];
        x.block(i, 0, n - 1 - i, x.cols()) = groups[g].bottomRows(n - 1 - i).eval();
        x.conservativeResize(n - 1, Eigen::NoChange);
        leaveOneOut.push_back(groupDisparities(without, gm, metric).disparity(e));
      }
      std::vector<int> met(static_cast<std::size_t>(n), 0);
      for (Eigen::Index b = 0; b < 1000; ++b) {
        const double v = c.values(b, last - 1);
        const auto nearest =
            std::min_element(leaveOneOut.begin(), leaveOneOut.end(),
                             [v](double x, double y) { return std::abs(x - v) < std::abs(y - v); });
        ASSERT_LE(std::abs(*nearest - v), kComparisonRounding * v) << "draw " << b;
        ++met[static_cast<std::size_t>(nearest - leaveOneOut.begin())];
      }
      EXPECT_EQ(std::count(met.begin(), met.end(), 0), 0);
    }
  }
}

// The mean over the draws against its closed form. For m specimens drawn
// without replacement from a group of n, the sample variance is unbiased for
// the group's own (divisor n - 1), and the mean of the pairs' distances for
// the group's: E SV_m = SV_n, E MPD_m = MPD_n, and so E PV_m = (m - 1) / m
// SV_n. Allowed: four and a half standard errors of the mean of 2000 draws
// (the seed is fixed, so the test repeats).
TEST(RarefySpecimens, MeanOfTheDrawsIsTheExpectedValue) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  constexpr int kDraws = 2000;
  for (const DisparityMetric metric : kComparedMetrics) {
    SCOPED_TRACE(disparityMetricName(metric));
    const SpecimenRarefaction r = rarefySpecimens(groups, gm, metric, kDraws, {}, 12);
    const GroupDisparities sv = groupDisparities(groups, gm, DisparityMetric::SumOfVariances);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const RarefactionCurve& c = r.curves[g];
      for (std::size_t j = 0; j < c.sizes.size(); ++j) {
        SCOPED_TRACE(c.sizes[j]);
        const auto e = static_cast<Eigen::Index>(j);
        const double m = c.sizes[j];
        const double expected = metric == DisparityMetric::ProcrustesVariance
                                    ? (m - 1) / m * sv.disparity(static_cast<Eigen::Index>(g))
                                    : c.observed;
        const double error = replicateStdev(c.values.col(e)) / std::sqrt(double{kDraws});
        EXPECT_NEAR(c.mean(e), expected, 4.5 * error + kComparisonRounding * expected);
      }
    }
  }
}

// The summaries are the draws' mean and their range at the program's range
// positions; the common size is the smallest group's, where that group's
// draws are all its own disparity.
TEST(RarefySpecimens, SummariesAndTheCommonSize) {
  const std::vector<Matrix> groups = threeGroups();  // 12, 9 and 15 specimens
  const SpecimenRarefaction r =
      rarefySpecimens(groups, grandMeanOf(groups), DisparityMetric::SumOfVariances, 200, {}, 4);
  EXPECT_EQ(r.draws, 200);
  EXPECT_EQ(r.commonSize, 9);
  EXPECT_EQ(r.groupSizes, (std::vector<int>{12, 9, 15}));
  for (std::size_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    const RarefactionCurve& c = r.curves[g];
    ASSERT_EQ(c.sizes.size(), static_cast<std::size_t>(r.groupSizes[g] - 2));
    EXPECT_EQ(c.sizes.front(), 3);
    for (std::size_t j = 0; j < c.sizes.size(); ++j) {
      const auto e = static_cast<Eigen::Index>(j);
      std::vector<double> v;
      for (Eigen::Index b = 0; b < c.values.rows(); ++b) v.push_back(c.values(b, e));
      std::sort(v.begin(), v.end());
      EXPECT_EQ(c.lower(e), v[static_cast<std::size_t>(lowerRangePosition(200) - 1)]);
      EXPECT_EQ(c.upper(e), v[static_cast<std::size_t>(upperRangePosition(200) - 1)]);
      EXPECT_NEAR(c.mean(e), c.values.col(e).mean(), 1e-15);
      if (c.sizes[j] == r.commonSize) {
        EXPECT_EQ(r.common(static_cast<Eigen::Index>(g)), c.mean(e));
        EXPECT_EQ(r.commonLower(static_cast<Eigen::Index>(g)), c.lower(e));
        EXPECT_EQ(r.commonUpper(static_cast<Eigen::Index>(g)), c.upper(e));
      }
    }
  }
  EXPECT_NEAR(r.commonLower(1), r.curves[1].observed, kComparisonRounding * r.curves[1].observed);
  EXPECT_NEAR(r.commonUpper(1), r.curves[1].observed, kComparisonRounding * r.curves[1].observed);
}

TEST(RarefySpecimens, ChosenSizesAndThreads) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const std::vector<int> sizes = {6, 2, 6, 4};
  SpecimenRarefaction one, two;
  withThreads(1, [&] {
    one = rarefySpecimens(groups, gm, DisparityMetric::MeanPairwiseDistance, 300, sizes, 5);
  });
  withThreads(2, [&] {
    two = rarefySpecimens(groups, gm, DisparityMetric::MeanPairwiseDistance, 300, sizes, 5);
  });
  for (std::size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(one.curves[g].sizes, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(one.curves[g].values, two.curves[g].values);
  }
  EXPECT_EQ(one.common, two.common);
}

TEST(RarefySpecimens, ProgressCancels) {
  const std::vector<Matrix> groups = threeGroups();
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    withThreads(threads, [&] {
      EXPECT_THROW(rarefySpecimens(groups, grandMeanOf(groups), DisparityMetric::ProcrustesVariance,
                                   100, {}, 1, [](int done, int) { return done < 30; }),
                   Cancelled);
    });
  }
}

// A re-estimation is handed each size of a rarefaction draw as the
// specimens' own rows numbered through all groups;
// one that changes nothing changes no value; what it writes is fitted and
// measured: every specimen made the same leaves no disparity.
TEST(RarefySpecimens, ReestimationSeesEachSetAndIsMeasured) {
  const Groups groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  ReestimationProbe probe(groups);
  const Reestimate looks = probe.looks();
  const Reestimate flattens = probe.flattens();
  std::atomic<int>& calls = probe.calls;
  std::atomic<bool>& wrong = probe.wrong;
  for (const DisparityMetric metric : kComparedMetrics) {
    SCOPED_TRACE(disparityMetricName(metric));
    calls = 0;
    const std::vector<int> sizes = {3, 6};
    const SpecimenRarefaction drawn = rarefySpecimens(groups, gm, metric, 40, sizes, 7);
    const SpecimenRarefaction again = rarefySpecimens(groups, gm, metric, 40, sizes, 7, {}, looks);
    EXPECT_EQ(calls, 40 * 3 * 3);  // two sizes and the common one, in each group
    for (std::size_t g = 0; g < 3; ++g) {
      EXPECT_LT((again.curves[g].values - drawn.curves[g].values).cwiseAbs().maxCoeff(),
                kComparisonRounding * drawn.curves[g].values.cwiseAbs().maxCoeff());
    }
    EXPECT_LT(rarefySpecimens(groups, gm, metric, 40, sizes, 7, {}, flattens)
                  .commonDraws.cwiseAbs()
                  .maxCoeff(),
              1e-20);
  }
  EXPECT_FALSE(wrong);
}

// The figure of replicates shows the draws the rarefaction's common size
// summarises.
TEST(RarefySpecimens, ReplicatePanelsGiveBackTheMeans) {
  const Groups groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const SpecimenRarefaction rarefied =
      rarefySpecimens(groups, gm, DisparityMetric::ProcrustesVariance, 60, {}, 5);
  const ReplicatePanels common = specimenRarefactionReplicates(rarefied, {"a", "b", "c"});
  ASSERT_EQ(common.panels.size(), 3u);
  for (std::size_t g = 0; g < 3; ++g) {
    const std::vector<double>& v = common.panels[g].values;
    ASSERT_EQ(v.size(), 60u);
    double sum = 0.0;
    for (const double x : v) sum += x;
    EXPECT_NEAR(sum / 60.0, rarefied.common(Eigen::Index(g)), 1e-15);
    EXPECT_EQ(common.panels[g].lower, rarefied.commonLower(Eigen::Index(g)));
    EXPECT_EQ(common.panels[g].upper, rarefied.commonUpper(Eigen::Index(g)));
  }
  // The smallest group (b, 9 specimens) drawn whole every time.
  for (const double x : common.panels[1].values) {
    EXPECT_NEAR(x, rarefied.curves[1].observed, 1e-15);
  }
}

// ---- refusals ------------------------------------------------------------------

TEST(RarefySpecimens, Refusals) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const auto pv = DisparityMetric::ProcrustesVariance;
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"one group to rarefy", [&] { rarefySpecimens(Groups{groups[0]}, gm, pv, 99, {}, 1); },
       "The specimen rarefaction of disparity needs at least two groups; 1 loaded"},
      {"a group of two to rarefy",
       [&] {
         rarefySpecimens(Groups{groups[0], groups[1], variedSpecimens(2, 7, 9)}, gm, pv, 99, {}, 1);
       },
       "The specimen rarefaction of disparity needs at least three specimens in every group; "
       "group 3 has 2"},
      {"too few draws", [&] { rarefySpecimens(groups, gm, pv, 39, {}, 1); },
       "The number of draws must be from 40 to 100000; got 39"},
      {"too many draws", [&] { rarefySpecimens(groups, gm, pv, 100'001, {}, 1); },
       "The number of draws must be from 40 to 100000; got 100001"},
      {"a size of one",
       [&] {
         rarefySpecimens(groups, gm, pv, 99, std::vector<int>{3, 1}, 1);
       },
       "cannot draw 1 specimens of group 1, which has 12: sizes run from 2 to a group's "
       "number of specimens"},
      {"a size beyond a group",
       [&] { rarefySpecimens(groups, gm, pv, 99, std::vector<int>{10}, 1); },
       "The specimen rarefaction of disparity cannot draw 10 specimens of group 2, which has 9"},
      {"too many values",
       [&] {
         const std::vector<Matrix> big = {variedSpecimens(200, 3, 1), variedSpecimens(200, 3, 2)};
         rarefySpecimens(big, grandMeanOf(big), pv, 100'000, {}, 1);
       },
       "would keep 39800000 values (100000 draws at 398 sizes over all groups), more than "
       "33554432: choose fewer draws or fewer sizes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(c.call, c.message);
  }
}

// ---- report --------------------------------------------------------------------

TEST(RarefySpecimens, Report) {
  SpecimenRarefaction r;
  r.metric = DisparityMetric::MeanPairwiseDistance;
  r.landmarks = 8;
  r.draws = 1000;
  r.groupSizes = {4, 3};
  r.commonSize = 3;
  r.common = (RowVector(2) << 0.05, 0.06).finished();
  r.commonLower = (RowVector(2) << 0.04, 0.06).finished();
  r.commonUpper = (RowVector(2) << 0.055, 0.06).finished();
  r.curves.resize(2);
  r.curves[0] = {{3, 4},
                 (RowVector(2) << 0.05, 0.052).finished(),
                 (RowVector(2) << 0.04, 0.052).finished(),
                 (RowVector(2) << 0.055, 0.052).finished(),
                 Eigen::MatrixXd(),
                 0.052};
  r.curves[1] = {{3},
                 RowVector::Constant(1, 0.06),
                 RowVector::Constant(1, 0.06),
                 RowVector::Constant(1, 0.06),
                 Eigen::MatrixXd(),
                 0.06};
  const std::string text = specimenRarefactionReport(r, {"gorf", "gorm"}, "a loaded reference");
  const std::vector<std::string> lines = {
      "Specimen rarefaction of disparity: 7 specimens in 2 groups, 8 landmarks\n"
      "Grand mean: a loaded reference\n",
      "Disparity: mean pairwise Procrustes distance, over the n (n - 1) / 2 pairs of\n",
      "Each of 1000 draws takes a random order of a group's specimens and measures\n"
      "its first m for every size m; the range is the 95 percent range of the\n"
      "draws (positions 25 and 975 of them sorted).\n",
      "At the common size, 3 specimens (the smallest group's)\n"
      "Group  Specimens  File  All specimens  Mean at common  Range\n"
      "    1          4  gorf  0.052          0.05            0.04 to 0.055\n"
      "    2          3  gorm  0.06           0.06            0.06 to 0.06\n",
      "Group 1, gorf: 4 specimens, disparity 0.052\n"
      "    m  Mean          Range\n"
      "    3  0.05          0.04 to 0.055\n"
      "    4  0.052         0.052 to 0.052\n",
  };
  for (const std::string& line : lines) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << text;
  }
}

}  // namespace
}  // namespace morvane

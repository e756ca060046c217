// SPDX-License-Identifier: GPL-3.0-or-later
// The permutation tests of every pair of groups: the matrices they fill,
// clear differences and none, threads, progress and cancel, Holm's adjustment
// on a hand-worked case, the report text and the refusals. The comparison
// with R is in group_comparison_crosscheck_test.cc.
#include "disparity/permutation_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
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

// ---- Holm --------------------------------------------------------------------

// By hand: four p-values 0.01 0.04 0.03 0.005, sorted 0.005 0.01 0.03 0.04,
// times 4 3 2 1: 0.02 0.03 0.06 0.04, made monotone: 0.02 0.03 0.06 0.06.
TEST(HolmAdjusted, HandWorkedCases) {
  struct Case {
    std::string name;
    std::vector<double> p, adjusted;
  };
  const std::vector<Case> cases = {
      {"four", {0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
      {"capped at 1", {0.5, 0.6}, {1.0, 1.0}},
      {"ties", {0.02, 0.02, 0.02}, {0.06, 0.06, 0.06}},
      {"one", {0.2}, {0.2}},
      {"monotone after a cap", {0.3, 0.001, 0.9}, {0.6, 0.003, 0.9}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RowVector p =
        Eigen::Map<const RowVector>(c.p.data(), static_cast<Eigen::Index>(c.p.size()));
    const RowVector out = holmAdjusted(p);
    ASSERT_EQ(out.size(), p.size());
    for (Eigen::Index i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out(i), c.adjusted[static_cast<std::size_t>(i)], 1e-15);
    }
  }
}

// ---- permutation tests ---------------------------------------------------------

TEST(CompareDisparities, MatricesHoldEveryPair) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  for (const DisparityMetric metric : kComparedMetrics) {
    SCOPED_TRACE(disparityMetricName(metric));
    const DisparityTests r = pairwiseDisparityTests(groups, gm, metric, 199, 3);
    EXPECT_EQ(r.permutations, 199);
    const GroupDisparities o = groupDisparities(groups, gm, metric);
    EXPECT_EQ(r.observed.disparity, o.disparity);
    RowVector raw(3);
    for (Eigen::Index g = 0, k = 0; g < 3; ++g) {
      EXPECT_EQ(r.difference(g, g), 0.0);
      EXPECT_TRUE(std::isnan(r.p(g, g)) && std::isnan(r.holm(g, g)));
      for (Eigen::Index h = g + 1; h < 3; ++h, ++k) {
        EXPECT_EQ(r.difference(g, h), o.disparity(g) - o.disparity(h));
        EXPECT_EQ(r.difference(h, g), -r.difference(g, h));
        EXPECT_EQ(r.p(g, h), r.p(h, g));
        EXPECT_EQ(r.holm(g, h), r.holm(h, g));
        // (1 + count) / 200: a whole count, at least the observed one.
        const double count = r.p(g, h) * 200.0 - 1.0;
        EXPECT_NEAR(count, std::round(count), 1e-9);
        EXPECT_GE(count, -1e-9);
        EXPECT_LE(r.p(g, h), 1.0);
        raw(k) = r.p(g, h);
      }
    }
    const RowVector holm = holmAdjusted(raw);
    EXPECT_EQ(r.holm(0, 1), holm(0));
    EXPECT_EQ(r.holm(0, 2), holm(1));
    EXPECT_EQ(r.holm(1, 2), holm(2));
  }
}

// Groups of very different spread differ in every permutation test; a group
// dealt out twice (the same specimens) differs from its copy in none.
TEST(CompareDisparities, ClearAndNoDifferences) {
  const Matrix tight = variedSpecimens(20, 7, 31, 0.005);
  const Matrix loose = variedSpecimens(20, 7, 32, 0.08);
  const std::vector<Matrix> clear = {tight, loose};
  const DisparityTests a = pairwiseDisparityTests(clear, grandMeanOf(clear),
                                                  DisparityMetric::ProcrustesVariance, 999, 1);
  EXPECT_DOUBLE_EQ(a.p(0, 1), 1.0 / 1000.0);
  // The copy: every permutation's difference is at least the observed 0,
  // whatever order its sums were taken in.
  const std::vector<Matrix> same = {loose, loose};
  for (const DisparityMetric metric : kComparedMetrics) {
    SCOPED_TRACE(disparityMetricName(metric));
    const DisparityTests b = pairwiseDisparityTests(same, grandMeanOf(same), metric, 99, 1);
    EXPECT_EQ(b.p(0, 1), 1.0);
  }
}

// A permutation's stream depends on the run seed and its number alone, so the
// report is the same on one thread and on two, in the first chunk of 65,536
// permutations and beyond it; progress grows from the calling thread and ends
// at the total, once.
TEST(CompareDisparities, SameOnOneAndTwoThreadsWithProgress) {
  const std::vector<Matrix> groups = {variedSpecimens(4, 5, 41), variedSpecimens(3, 5, 42),
                                      variedSpecimens(5, 5, 43)};
  const RowVector gm = grandMeanOf(groups);
  for (const int permutations : {999, 70000}) {
    SCOPED_TRACE(permutations);
    DisparityTests one, two;
    std::vector<int> seen;
    withThreads(1, [&] {
      one = pairwiseDisparityTests(groups, gm, DisparityMetric::MeanPairwiseDistance, permutations,
                                   7);
    });
    withThreads(2, [&] {
      two = pairwiseDisparityTests(groups, gm, DisparityMetric::MeanPairwiseDistance, permutations,
                                   7, [&](int done, int total) {
                                     EXPECT_EQ(total, permutations);
                                     seen.push_back(done);
                                     return true;
                                   });
    });
    EXPECT_TRUE(sameNumbers(one.p, two.p)) << one.p << "\n" << two.p;
    EXPECT_TRUE(sameNumbers(one.holm, two.holm));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), permutations), 1);
    EXPECT_EQ(seen.back(), permutations);
  }
  // Another seed, other permutations.
  const auto pv = DisparityMetric::ProcrustesVariance;
  const DisparityTests a = pairwiseDisparityTests(groups, gm, pv, 999, 7);
  const DisparityTests b = pairwiseDisparityTests(groups, gm, pv, 999, 8);
  EXPECT_FALSE(sameNumbers(a.p, b.p));
}

TEST(CompareDisparities, ProgressCancels) {
  const std::vector<Matrix> groups = threeGroups();
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    withThreads(threads, [&] {
      expectError(
          [&] {
            pairwiseDisparityTests(groups, grandMeanOf(groups), DisparityMetric::ProcrustesVariance,
                                   999, 1, [](int done, int) { return done < 30; });
          },
          "of 999 permutations: no report, nothing changed");
    });
  }
}

// A re-estimation is handed each permuted group as the specimens' own rows
// numbered through all groups;
// one that changes nothing changes no value; what it writes is fitted and
// measured: every specimen made the same leaves no disparity.
TEST(CompareDisparities, ReestimationSeesEachSetAndIsMeasured) {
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
    const DisparityTests plain = pairwiseDisparityTests(groups, gm, metric, 50, 7);
    const DisparityTests looked = pairwiseDisparityTests(groups, gm, metric, 50, 7, {}, looks);
    EXPECT_EQ(calls, 150);
    EXPECT_TRUE(sameNumbers(looked.permuted, plain.permuted));
    EXPECT_TRUE(sameNumbers(looked.p, plain.p));
    EXPECT_LT(pairwiseDisparityTests(groups, gm, metric, 50, 7, {}, flattens)
                  .permuted.cwiseAbs()
                  .maxCoeff(),
              1e-20);
  }
  EXPECT_FALSE(wrong);
}

// The figure of replicates shows the null distribution the p-values were
// counted from.
TEST(CompareDisparities, ReplicatePanelsGiveBackThePValues) {
  const Groups groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const DisparityTests tests =
      pairwiseDisparityTests(groups, gm, DisparityMetric::ProcrustesVariance, 199, 3);
  const ReplicatePanels pairs = disparityTestsReplicates(tests, {"a", "b", "c"});
  ASSERT_EQ(pairs.panels.size(), 3u);
  const std::pair<int, int> order[] = {{0, 1}, {0, 2}, {1, 2}};
  for (std::size_t k = 0; k < 3; ++k) {
    const ReplicatePanel& panel = pairs.panels[k];
    const auto [g, h] = order[k];
    ASSERT_EQ(panel.values.size(), 199u);
    EXPECT_EQ(panel.reported, std::abs(tests.difference(g, h)));
    EXPECT_TRUE(std::isnan(panel.lower));
    const double tie = 1e-12 * tests.observed.disparity.maxCoeff();
    const auto reached = std::count_if(panel.values.begin(), panel.values.end(),
                                       [&](double v) { return v >= panel.reported - tie; });
    EXPECT_EQ((1.0 + double(reached)) / 200.0, tests.p(g, h)) << panel.quantity;
  }
  EXPECT_EQ(pairs.panels[0].quantity.substr(0, 7), "a vs b\n");
}

// ---- refusals ------------------------------------------------------------------

TEST(CompareDisparities, Refusals) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const auto pv = DisparityMetric::ProcrustesVariance;
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string message;
  };
  // 600 groups keep 600 values a permutation: 2^25 / 600 = 55924 of them fit
  // the store, fewer than a chunk of 65536; refused before any fitting.
  const std::vector<Matrix> many(600, groups[0]);
  const std::vector<Case> cases = {
      {"more permutations than the groups' values fit",
       [&] { pairwiseDisparityTests(many, gm, pv, 100'000, 1); },
       "The permutation tests of 600 groups can run at most 55924 permutations (each keeps a "
       "value for every group, in a store of 33554432 values); got 100000: ask for fewer "
       "permutations or compare fewer groups"},
      {"one group", [&] { pairwiseDisparityTests(Groups{groups[0]}, gm, pv, 99, 1); },
       "The comparison of disparity among groups needs at least two groups; 1 loaded"},
      {"other landmarks",
       [&] {
         pairwiseDisparityTests(Groups{groups[0], variedSpecimens(5, 6, 9)}, gm, pv, 99, 1);
       },
       "Group 2 has 13 columns where group 1 has 15; all groups need the same landmarks"},
      {"no permutation", [&] { pairwiseDisparityTests(groups, gm, pv, 0, 1); },
       "The number of permutations must be from 1 to 10000000; got 0"},
      {"too many permutations", [&] { pairwiseDisparityTests(groups, gm, pv, 10'000'001, 1); },
       "The number of permutations must be from 1 to 10000000; got 10000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(c.call, c.message);
  }
}

// ---- report --------------------------------------------------------------------

// A result made by hand, so that the report's numbers are known.
DisparityTests handMadeTests() {
  DisparityTests r;
  r.observed.metric = DisparityMetric::ProcrustesVariance;
  r.observed.landmarks = 8;
  r.observed.sizes = {30, 29};
  r.observed.disparity = (RowVector(2) << 0.0025, 0.0015).finished();
  r.observed.total = 0.004;
  r.observed.partial = (RowVector(2) << 0.0025, 0.0015).finished();
  r.permutations = 999;
  const double none = std::numeric_limits<double>::quiet_NaN();
  r.difference = (Matrix(2, 2) << 0.0, 0.001, -0.001, 0.0).finished();
  r.p = (Matrix(2, 2) << none, 0.012, 0.012, none).finished();
  r.holm = r.p;
  return r;
}

TEST(CompareDisparities, Report) {
  const std::string text =
      disparityTestsReport(handMadeTests(), {"gorf"}, "the current grand mean, of all specimens");
  const std::vector<std::string> lines = {
      "Comparison of disparity among groups: 59 specimens in 2 groups, 8 landmarks\n"
      "Grand mean: the current grand mean, of all specimens\n",
      "Disparity: Procrustes variance, the summed squared distances of a group's\n",
      "Group  Specimens  File     Disparity     Partial disparity\n"
      "    1         30  gorf     0.0025        0.0025\n"
      "    2         29  group 2  0.0015        0.0015\n"
      "  All         59           0.004         0.004\n",
      "Differences in disparity, row group less column group\n"
      "                 1            2\n"
      "    1            0        0.001\n"
      "    2       -0.001            0\n",
      "Pairwise permutation tests: 999 permutations of the specimens among all\n",
      "the one pair.\n"
      "Groups    |d|           p           Holm p\n"
      "  1 - 2   0.001         0.012       0.012\n",
  };
  for (const std::string& line : lines) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << text;
  }
}

}  // namespace
}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// The disparity of a group on the tangent coordinates: identities the
// measures must keep, and the refusals. The comparison with R is in
// group_comparison_crosscheck_test.cc.
#include "disparity/group_disparity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ape_data.h"
#include "comparison_test_support.h"
#include "disparity/tangent_coordinates.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using morvane::testing::expectError;
using morvane::testing::grandMeanOf;
using morvane::testing::Groups;
using morvane::testing::kComparedMetrics;
using morvane::testing::kComparisonRounding;
using morvane::testing::sameNumbers;
using morvane::testing::threeGroups;
using morvane::testing::variedSpecimens;
using morvane::testing::withThreads;

// Two specimens at distance d: each lies d / 2 from their mean, so PV = d^2 / 4,
// SV = d^2 / 2 and MPD = d; and for any n, SV = PV n / (n - 1).
TEST(GroupDisparities, ClosedFormsBetweenTheMeasures) {
  const std::vector<Matrix> groups = {variedSpecimens(2, 6, 11), variedSpecimens(7, 6, 12)};
  const RowVector gm = grandMeanOf(groups);
  const GroupDisparities pv = groupDisparities(groups, gm, DisparityMetric::ProcrustesVariance);
  const GroupDisparities sv = groupDisparities(groups, gm, DisparityMetric::SumOfVariances);
  const GroupDisparities mpd = groupDisparities(groups, gm, DisparityMetric::MeanPairwiseDistance);
  const double d = mpd.disparity(0);
  EXPECT_NEAR(pv.disparity(0), d * d / 4, kComparisonRounding * d * d);
  EXPECT_NEAR(sv.disparity(0), d * d / 2, kComparisonRounding * d * d);
  EXPECT_NEAR(sv.disparity(1), pv.disparity(1) * 7 / 6, kComparisonRounding * sv.disparity(1));
  EXPECT_NEAR(sv.total, pv.total * 9 / 8, kComparisonRounding * sv.total);
  EXPECT_EQ(pv.sizes, (std::vector<int>{2, 7}));
  EXPECT_EQ(pv.landmarks, 6);
}

// The partial disparities split the pooled one: they add up to it.
TEST(GroupDisparities, PartialDisparitiesAddUpToThePooledOne) {
  const std::vector<std::vector<Matrix>> sets = {test_data::apeGroups(), threeGroups()};
  for (const std::vector<Matrix>& groups : sets) {
    for (const DisparityMetric metric : kComparedMetrics) {
      SCOPED_TRACE(disparityMetricName(metric));
      const GroupDisparities r = groupDisparities(groups, grandMeanOf(groups), metric);
      if (metric == DisparityMetric::MeanPairwiseDistance) {
        EXPECT_EQ(r.partial.size(), 0);
        continue;
      }
      EXPECT_NEAR(r.partial.sum(), r.total, kComparisonRounding * r.total);
      EXPECT_TRUE((r.partial.array() > 0.0).all());
    }
  }
}

// Only shape counts: each specimen moved, turned and scaled by its own amount
// leaves every measure as it was; specimens of one shape have none.
TEST(GroupDisparities, OnlyShapeCounts) {
  const std::vector<Matrix> groups = threeGroups();
  std::vector<Matrix> moved = groups;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (Matrix& g : moved) {
    for (Eigen::Index i = 0; i < g.rows(); ++i) {
      const std::complex<double> a = std::polar(0.1 + 5.0 * unit(random), 6.0 * unit(random));
      const std::complex<double> b(30.0 * unit(random), 30.0 * unit(random));
      for (Eigen::Index j = 0; j + 1 < g.cols(); j += 2) {
        const std::complex<double> w = a * std::complex<double>(g(i, j), g(i, j + 1)) + b;
        g(i, j) = w.real();
        g(i, j + 1) = w.imag();
      }
    }
  }
  const RowVector gm = grandMeanOf(groups);
  for (const DisparityMetric metric : kComparedMetrics) {
    SCOPED_TRACE(disparityMetricName(metric));
    const GroupDisparities a = groupDisparities(groups, gm, metric);
    const GroupDisparities b = groupDisparities(moved, gm, metric);
    for (Eigen::Index g = 0; g < 3; ++g) {
      EXPECT_NEAR(a.disparity(g), b.disparity(g), 1e-9 * a.disparity(g));
    }
    std::vector<Matrix> alike = {Matrix(3, gm.size()), groups[0]};
    for (Eigen::Index i = 0; i < 3; ++i) alike[0].row(i) = moved[0].row(0);
    EXPECT_NEAR(groupDisparities(alike, gm, metric).disparity(0), 0.0, 1e-15);
  }
}

// Beyond 2048 specimens the mean pairwise distance computes each distance
// afresh instead of reading a table; either way it is the mean of the
// distances of the tangent points, computed here directly.
TEST(GroupDisparities, MeanPairwiseDistanceOfManySpecimens) {
  const std::vector<Matrix> groups = {variedSpecimens(1100, 3, 21),
                                      variedSpecimens(1000, 3, 22, 0.08)};
  const RowVector gm = grandMeanOf(groups);
  const GroupDisparities r = groupDisparities(groups, gm, DisparityMetric::MeanPairwiseDistance);
  const TangentCoordinates t = tangentCoordinates(groups, gm);
  double sum = 0.0;
  for (Eigen::Index a = 1100; a < 2100; ++a) {
    for (Eigen::Index b = 1100; b < a; ++b) sum += (t.tangent.row(a) - t.tangent.row(b)).norm();
  }
  EXPECT_NEAR(r.disparity(1), sum / (1000.0 * 999.0 / 2.0), kComparisonRounding * r.disparity(1));
}

TEST(GroupDisparities, Refusals) {
  const std::vector<Matrix> groups = threeGroups();
  const RowVector gm = grandMeanOf(groups);
  const auto pv = DisparityMetric::ProcrustesVariance;
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a group of one",
       [&] {
         groupDisparities(Groups{groups[0], variedSpecimens(1, 7, 9)}, gm, pv);
       },
       "needs at least two specimens in every group; group 2 has 1"},
      {"two landmarks",
       [&] {
         groupDisparities(Groups{variedSpecimens(4, 2, 1), variedSpecimens(4, 2, 2)},
                          RowVector::Ones(5), pv);
       },
       "The comparison of disparity among groups needs at least three landmarks"},
      {"grand mean of another width", [&] { groupDisparities(groups, RowVector::Ones(13), pv); },
       "The grand mean has 13 numbers where the groups have 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectError(c.call, c.message);
  }
}

TEST(GroupDisparities, MetricNames) {
  EXPECT_EQ(disparityMetricName(DisparityMetric::ProcrustesVariance), "Procrustes variance");
  EXPECT_EQ(disparityMetricName(DisparityMetric::SumOfVariances), "sum of variances");
  EXPECT_EQ(disparityMetricName(DisparityMetric::MeanPairwiseDistance),
            "mean pairwise Procrustes distance");
}

}  // namespace
}  // namespace morvane

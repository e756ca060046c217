// SPDX-License-Identifier: GPL-3.0-or-later
// The table of disparity metrics and the space they measure in: properties
// every metric keeps (the order of the specimens does not matter; scaling
// the coordinates by c scales each as its dimension says), closed forms on
// points of a known box and ellipse, the agreement with the comparison of
// groups' own measures, and the refusals. The comparison with R is in
// disparity_metrics_crosscheck_test.cc.
#include "disparity/disparity_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ape_data.h"
#include "comparison_test_support.h"
#include "disparity/group_disparity.h"
#include "disparity/hull_volume.h"
#include "disparity/metric_space.h"
#include "disparity/tangent_coordinates.h"
#include "test_support.h"

namespace morvane {
namespace {

using morvane::testing::expectError;
using morvane::testing::grandMeanOf;
using morvane::testing::kNaN;

// Two routes to one number that differ by the order of a few dozen sums
// and products (a reordered sum, a scaled input).
constexpr double kRounding = 1e-12;
// Closed forms against sums of a few terms.
constexpr double kClosedForm = 1e-13;

// n points in q axes, seeded normal, spread unequally over the axes.
Matrix scattered(int n, int q, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  Matrix x(n, q);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < q; ++j) x(i, j) = (1.0 + 0.5 * j) * normal(random) + 0.3 * j;
  }
  return x;
}

double metric(const char* name, const MatrixRef& points, const RowRef& grandMean) {
  return findDisparityMetric(name).compute(points, grandMean);
}

TEST(DisparityMetrics, TableHoldsEveryMetricOnceInFamilyOrder) {
  const std::vector<std::string> expected = {
      "sum-of-variances",      "procrustes-variance",    "sum-of-ranges",
      "product-of-ranges",     "ellipsoid-volume",       "hull-volume",
      "max-centroid-distance", "mean-pairwise-distance", "mean-nearest-neighbour-distance",
      "spanning-tree-length",  "displacement",           "mean-distance-from-grand-mean"};
  std::vector<std::string> names;
  int family = 0;
  for (const DisparityMetricEntry& e : disparityMetricTable()) {
    names.push_back(e.scriptName);
    EXPECT_GE(static_cast<int>(e.family), family) << e.scriptName;
    family = static_cast<int>(e.family);
    EXPECT_EQ(&findDisparityMetric(e.scriptName), &e);
    EXPECT_EQ(std::string(e.formula).back(), '.') << e.scriptName;
    EXPECT_EQ(std::string(e.scriptName).find(' '), std::string::npos);
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(metricFamilyName(findDisparityMetric("hull-volume").family), "size");
  EXPECT_EQ(metricFamilyName(findDisparityMetric("spanning-tree-length").family), "density");
  EXPECT_EQ(metricFamilyName(findDisparityMetric("displacement").family), "position");
}

// Every metric is a function of the set of specimens: reversing and
// shuffling the rows leaves it as it was (up to the order of its sums).
TEST(DisparityMetrics, InvariantToTheOrderOfTheSpecimens) {
  const Matrix x = scattered(15, 3, 7);
  RowVector g(3);
  g << 0.4, -0.2, 1.1;
  std::vector<int> order(15);
  for (int i = 0; i < 15; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937_64(3));
  Matrix shuffled(15, 3);
  for (int i = 0; i < 15; ++i) shuffled.row(i) = x.row(order[static_cast<std::size_t>(i)]);
  const Matrix reversed = x.colwise().reverse();
  for (const DisparityMetricEntry& e : disparityMetricTable()) {
    SCOPED_TRACE(e.scriptName);
    const double v = e.compute(x, g);
    EXPECT_GT(v, 0.0);
    EXPECT_NEAR(e.compute(shuffled, g), v, kRounding * v);
    EXPECT_NEAR(e.compute(reversed, g), v, kRounding * v);
  }
}

// Coordinates (and the grand mean) times c: variances by c^2, volumes in q
// axes by c^q, every length (ranges, their q-th root of a product, the
// distances) by c.
TEST(DisparityMetrics, ScaleAsTheirDimension) {
  constexpr int q = 3;
  struct Case {
    const char* name;
    int power;
  };
  const std::vector<Case> cases = {{"sum-of-variances", 2},
                                   {"procrustes-variance", 2},
                                   {"sum-of-ranges", 1},
                                   {"product-of-ranges", 1},
                                   {"ellipsoid-volume", q},
                                   {"hull-volume", q},
                                   {"max-centroid-distance", 1},
                                   {"mean-pairwise-distance", 1},
                                   {"mean-nearest-neighbour-distance", 1},
                                   {"spanning-tree-length", 1},
                                   {"displacement", 1},
                                   {"mean-distance-from-grand-mean", 1}};
  ASSERT_EQ(cases.size(), disparityMetricTable().size());
  const Matrix x = scattered(20, q, 11);
  RowVector g(q);
  g << -0.5, 0.25, 2.0;
  for (const double c : {3.7, 0.125}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " c=" + std::to_string(c));
      const double v = metric(k.name, x, g);
      const double scaled = metric(k.name, c * x, c * g);
      EXPECT_NEAR(scaled, std::pow(c, k.power) * v, kRounding * std::pow(c, k.power) * v);
    }
  }
}

// The eight corners of a box of sides a, b, c about (1, -2, 3). Each axis
// holds four coordinates at each end: its variance (n - 1 = 7) is
// (side/2)^2 8/7, Procrustes variance the summed (side/2)^2. The 28 pairs are
// 12 edges, 12 face diagonals and 4 space diagonals; every corner's nearest is
// an edge of the shortest side; the spanning tree takes the four shortest
// edges, two of the middle side and one of the longest.
TEST(DisparityMetrics, ClosedFormsOnTheCornersOfABox) {
  const double a = 2.0, b = 3.0, c = 5.0;
  Matrix x(8, 3);
  for (int i = 0; i < 8; ++i) {
    x(i, 0) = 1.0 + ((i & 1) ? a : -a) / 2;
    x(i, 1) = -2.0 + ((i & 2) ? b : -b) / 2;
    x(i, 2) = 3.0 + ((i & 4) ? c : -c) / 2;
  }
  RowVector g(3);
  g << 1.0 + 3.0, -2.0 + 4.0, 3.0;  // 5 from the centre
  const double squares = (a * a + b * b + c * c) / 4;
  const double variances[3] = {a * a / 4 * 8 / 7, b * b / 4 * 8 / 7, c * c / 4 * 8 / 7};
  const double halfDiagonal = std::sqrt(a * a + b * b + c * c) / 2;
  const double mpd =
      (4 * (a + b + c) + 4 * (std::hypot(a, b) + std::hypot(a, c) + std::hypot(b, c)) +
       4 * 2 * halfDiagonal) /
      28;
  // The corners less g: (-2 or -4, -2.5 or -5.5, +-2.5).
  double fromG = 0.0;
  for (const double dx : {2.0, 4.0}) {
    for (const double dy : {2.5, 5.5}) fromG += std::sqrt(dx * dx + dy * dy + 2.5 * 2.5) / 4;
  }
  struct Case {
    const char* name;
    double expected;
  };
  const std::vector<Case> cases = {
      {"sum-of-variances", variances[0] + variances[1] + variances[2]},
      {"procrustes-variance", squares},
      {"sum-of-ranges", a + b + c},
      {"product-of-ranges", std::cbrt(a * b * c)},
      {"ellipsoid-volume",
       4.0 / 3.0 * std::numbers::pi * std::sqrt(variances[0] * variances[1] * variances[2])},
      {"hull-volume", a * b * c},
      {"max-centroid-distance", halfDiagonal},
      {"mean-pairwise-distance", mpd},
      {"mean-nearest-neighbour-distance", a},
      {"spanning-tree-length", 4 * a + 2 * b + c},
      {"displacement", 5.0},
      {"mean-distance-from-grand-mean", fromG}};
  ASSERT_EQ(cases.size(), disparityMetricTable().size());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_NEAR(metric(k.name, x, g), k.expected, kClosedForm * k.expected);
  }
}

// N = 12 points at equal angles on the ellipse of semi-axes A, B: the
// covariance is diagonal, A^2 N / (2 (N - 1)) and B^2 N / (2 (N - 1)); the
// hull is the inscribed polygon, of area (N / 2) A B sin(2 pi / N); the
// ranges are 2A and 2B (N is a multiple of 4); the farthest points from the
// centroid are the ends of the major axis, A away.
TEST(DisparityMetrics, ClosedFormsOnAnEllipse) {
  constexpr int n = 12;
  const double A = 3.0, B = 0.5;
  Matrix x(n, 2);
  for (int j = 0; j < n; ++j) {
    const double t = 2.0 * std::numbers::pi * j / n;
    x(j, 0) = A * std::cos(t) - 7.0;
    x(j, 1) = B * std::sin(t) + 2.0;
  }
  const RowVector g = RowVector::Zero(2);
  const double vx = A * A * n / (2.0 * (n - 1)), vy = B * B * n / (2.0 * (n - 1));
  struct Case {
    const char* name;
    double expected;
  };
  const std::vector<Case> cases = {
      {"sum-of-variances", vx + vy},
      {"procrustes-variance", (A * A + B * B) / 2},
      {"sum-of-ranges", 2 * A + 2 * B},
      {"product-of-ranges", 2 * std::sqrt(A * B)},
      {"ellipsoid-volume", std::numbers::pi * std::sqrt(vx * vy)},
      {"hull-volume", n / 2.0 * A * B * std::sin(2 * std::numbers::pi / n)},
      {"max-centroid-distance", A},
      {"displacement", std::hypot(7.0, 2.0)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_NEAR(metric(k.name, x, g), k.expected, kClosedForm * k.expected);
  }
}

// A box in four axes, of sides 1, 2, 3, 4 (its 16 corners and its centre):
// hull volume 24, product of ranges 24^(1/4); and in one axis the hull is the
// range.
TEST(DisparityMetrics, HullAndRangesInFourAxesAndInOne) {
  Matrix x(17, 4);
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 4; ++j) x(i, j) = (i >> j & 1) ? (j + 1.0) : 0.0;
  }
  x.row(16) << 0.5, 1.0, 1.5, 2.0;
  EXPECT_NEAR(hullVolume(x), 24.0, kClosedForm * 24.0);
  EXPECT_NEAR(productOfRanges(x), std::pow(24.0, 0.25), kClosedForm);
  Matrix line(3, 1);
  line << 2.0, -1.5, 0.25;
  EXPECT_DOUBLE_EQ(hullVolume(line), 3.5);
}

// A specimen drawn twice is two points at distance 0: its nearest
// neighbour, and a tree edge.
TEST(DisparityMetrics, ASpecimenDrawnTwiceIsAtDistanceZero) {
  Matrix x(3, 2);
  x << 0.0, 0.0, 0.0, 0.0, 3.0, 4.0;
  EXPECT_DOUBLE_EQ(meanNearestNeighbourDistance(x), 5.0 / 3.0);
  EXPECT_DOUBLE_EQ(spanningTreeLength(x), 5.0);
  EXPECT_DOUBLE_EQ(meanPairwiseDistance(x), 10.0 / 3.0);
}

// On tangent coordinates the variances and the mean pairwise distance are
// the comparison of groups' own Procrustes variance, sum of variances and
// mean pairwise Procrustes distance.
TEST(DisparityMetrics, MatchTheComparisonOfGroupsMeasures) {
  const std::vector<Matrix>& groups = test_data::apeGroups();
  const RowVector gm = grandMeanOf(groups);
  const TangentCoordinates t = tangentCoordinates(groups, gm);
  struct Case {
    DisparityMetric measure;
    const char* name;
  };
  const std::vector<Case> cases = {
      {DisparityMetric::ProcrustesVariance, "procrustes-variance"},
      {DisparityMetric::SumOfVariances, "sum-of-variances"},
      {DisparityMetric::MeanPairwiseDistance, "mean-pairwise-distance"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const GroupDisparities r = groupDisparities(groups, gm, k.measure);
    Eigen::Index row = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const Eigen::Index n = groups[g].rows();
      const double v = metric(k.name, t.tangent.middleRows(row, n), RowVector());
      EXPECT_NEAR(v, r.disparity(static_cast<Eigen::Index>(g)), kRounding * v);
      row += n;
    }
  }
}

TEST(MetricSpace, ComponentsByNumberAndByShare) {
  const std::vector<Matrix>& groups = test_data::apeGroups();
  const TangentCoordinates t = tangentCoordinates(groups, grandMeanOf(groups));
  const Eigen::Index p = t.tangent.cols();
  const MetricSpace all = metricSpace(t, {});
  EXPECT_EQ(all.q, p);
  EXPECT_EQ(all.points, t.tangent);
  EXPECT_EQ(all.grandMean, t.grandmean.head(p));

  // All 12 components with variance keep every distance of tangent space,
  // to the grand mean's point too.
  const MetricSpace pcs = metricSpace(t, {MetricSpaceChoice::Kind::Components, 12, 0});
  EXPECT_EQ(pcs.q, 12);
  EXPECT_NEAR(pcs.share, 1.0, 1e-12);
  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{5, 160}, std::pair{40, 41}}) {
    const double d = (t.tangent.row(a) - t.tangent.row(b)).norm();
    EXPECT_NEAR((pcs.points.row(a) - pcs.points.row(b)).norm(), d, kRounding * d);
  }
  const double toMean = (t.tangent.row(7) - all.grandMean).norm();
  EXPECT_NEAR((pcs.points.row(7) - pcs.grandMean).norm(), toMean, kRounding * toMean);

  // By share: the fewest components that reach it, and those hold it.
  for (const double share : {0.3, 0.5, 0.8, 0.95, 1.0}) {
    SCOPED_TRACE(share);
    const MetricSpace s = metricSpace(t, {MetricSpaceChoice::Kind::VarianceShare, 0, share});
    EXPECT_GE(s.share, share - 1e-12);
    if (s.q > 1) {
      const MetricSpace fewer = metricSpace(t, {MetricSpaceChoice::Kind::Components, s.q - 1, 0});
      EXPECT_LT(fewer.share, share);
    }
    const MetricSpace same = metricSpace(t, {MetricSpaceChoice::Kind::Components, s.q, 0});
    EXPECT_EQ(same.points, s.points);
  }
}

TEST(DisparityMetrics, Refusals) {
  Matrix one(1, 3);
  one << 1.0, 2.0, 3.0;
  const Matrix three = scattered(3, 3, 5);
  const Matrix twenty = scattered(20, 3, 9);
  Matrix flat = scattered(10, 3, 6);
  flat.col(2) = flat.col(0) - 2.0 * flat.col(1);  // a plane through the origin
  Matrix nan = twenty;
  nan(4, 1) = kNaN;
  const Matrix seven = scattered(30, 7, 4);
  const RowVector g3 = RowVector::Zero(3);
  struct Case {
    const char* name;
    Matrix points;
    RowVector grandMean;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"sum-of-variances", one, g3,
       "The sum of variances needs at least two specimens in a group; this one has 1"},
      {"procrustes-variance", one, g3,
       "The Procrustes variance needs at least two specimens in a group; this one has 1"},
      {"mean-pairwise-distance", one, g3,
       "The mean pairwise distance needs at least two specimens in a group; this one has 1"},
      {"mean-nearest-neighbour-distance", one, g3,
       "The mean nearest-neighbour distance needs at least two specimens in a group; this one "
       "has 1"},
      {"sum-of-ranges", Matrix(0, 3), g3,
       "The sum of ranges needs at least one specimen in a group; this one has 0"},
      {"spanning-tree-length", Matrix(4, 0), RowVector(),
       "The minimum spanning tree length needs at least one axis"},
      {"ellipsoid-volume", three, g3,
       "The ellipsoid volume in 3 axes needs at least 4 specimens in a group (n specimens span "
       "at most n - 1 axes); this one has 3"},
      {"hull-volume", three, g3,
       "The convex hull volume in 3 axes needs at least 4 specimens in a group (n specimens "
       "span at most n - 1 axes); this one has 3"},
      {"ellipsoid-volume", flat, g3,
       "The ellipsoid volume is zero: the specimens lie in fewer than 3 dimensions (the smallest "
       "variance along a principal axis is "},
      {"hull-volume", flat, g3,
       "The convex hull volume is zero: the specimens lie in fewer than 3 dimensions, or too "
       "near it to measure (qhull: QH6154"},
      {"hull-volume", nan, g3,
       "The convex hull volume needs finite coordinates; a specimen has one that is not a "
       "number"},
      {"hull-volume", seven, RowVector::Zero(7),
       "The convex hull volume takes at most 6 axes; these points have 7 (choose fewer "
       "principal components)"},
      {"displacement", twenty, RowVector::Zero(2),
       "The displacement needs the grand mean's point in the group's space, 3 numbers; it has 2"},
      {"mean-distance-from-grand-mean", twenty, RowVector(),
       "The mean distance from the grand mean needs the grand mean's point in the group's "
       "space, 3 numbers; it has 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ": " + k.message);
    expectError([&] { metric(k.name, k.points, k.grandMean); }, k.message);
  }
  expectError([] { findDisparityMetric("variance"); },
              "There is no disparity metric called \"variance\"; the metrics are "
              "sum-of-variances, procrustes-variance, sum-of-ranges, product-of-ranges, "
              "ellipsoid-volume, hull-volume, max-centroid-distance, mean-pairwise-distance, "
              "mean-nearest-neighbour-distance, spanning-tree-length, displacement, "
              "mean-distance-from-grand-mean");
}

TEST(MetricSpace, Refusals) {
  const std::vector<Matrix>& groups = test_data::apeGroups();
  const TangentCoordinates t = tangentCoordinates(groups, grandMeanOf(groups));
  using Kind = MetricSpaceChoice::Kind;
  struct Case {
    MetricSpaceChoice choice;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{Kind::Components, 13, 0},
       "The disparity metrics can use at most 12 principal components, those with variance; 13 "
       "asked"},
      {{Kind::Components, 0, 0},
       "The disparity metrics need at least one principal component; 0 asked"},
      {{Kind::VarianceShare, 0, 0.0},
       "The disparity metrics take a share of the variance above 0 and at most 1; 0 asked"},
      {{Kind::VarianceShare, 0, 1.5},
       "The disparity metrics take a share of the variance above 0 and at most 1; 1.5 asked"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    expectError([&] { metricSpace(t, k.choice); }, k.message);
  }
  const Matrix alike = Matrix::Constant(5, 4, 0.5);
  expectError(
      [&] {
        metricSpace(alike, RowVector::Zero(4), 4, {Kind::Components, 1, 0});
      },
      "The disparity metrics in principal components need specimens that differ: there "
      "is no component with variance");
  expectError(
      [&] {
        metricSpace(alike.topRows(1), RowVector::Zero(4), 4, {Kind::Components, 1, 0});
      },
      "The disparity metrics in principal components need at least two specimens in "
      "all; 1 loaded");
  expectError([&] { metricSpace(alike, RowVector::Zero(3), 4, {}); },
              "The disparity metrics need the grand mean's point among the specimens' points, 4 "
              "numbers; it has 3");
}

}  // namespace
}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// The disparity metrics against plain R (with the R packages shapes, geometry
// and ape): every metric of the six ape groups in the full tangent
// coordinates, in the first four principal components and in the fewest
// components holding 90 percent of the variance, and of the corners of a box.
// The reference values are in tests/data/disparity_metrics_crosscheck.txt,
// written by scripts/disparity_metrics_fixture.R (which describes every line,
// the checks made on R's side, and how to rerun it).
//
// Ours is passed procGPA's mean as the grand mean, so that what is compared
// is the fit, the projection, the components and the metrics. R's tangent
// coordinates have the point of tangency at the origin, ours at mu: the same
// points shifted, which leaves every metric as it is once the grand mean's
// point is taken in each one's own coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "disparity/disparity_metrics.h"
#include "disparity/metric_space.h"
#include "disparity/tangent_coordinates.h"
#include "platform/types.h"
#include "test_support.h"

namespace morvane {
namespace {

// Relative: the two sides compute in different orders (and R's hull and
// eigenvectors by other routes), and the volumes in several axes compound
// the rounding of their coordinates.
constexpr double kAgreement = 1e-10;

struct ReferenceSet {
  std::vector<std::string> space;    // "tangent" | "components" | "share" | "points"
  std::vector<double> spaceNumbers;  // Q, or S and Q
  Matrix points;                     // the synthetic set's
  RowVector grandMean;
  std::map<std::string, std::vector<double>> metrics;
};

struct Reference {
  RowVector mean;  // with its trailing number
  std::vector<std::string> files;
  std::map<std::string, ReferenceSet> sets;
};

Reference readFixture() {
  Reference r;
  ReferenceSet* current = nullptr;
  std::vector<RowVector> points;
  for (const test_data::FixtureLine& line :
       test_data::fixtureLines("disparity_metrics_crosscheck.txt")) {
    if (line.key == "mean") {
      r.mean.resize(static_cast<Eigen::Index>(line.numbers.size()) + 1);
      r.mean << line.row(), 999.0;  // the trailing number
    } else if (line.key == "files") {
      r.files = line.words;
    } else if (line.key == "set") {
      current = &r.sets[line.words.at(0)];
    } else if (current == nullptr) {
      ADD_FAILURE() << "line " << line.lineNumber << ": " << line.key << " before any set";
    } else if (line.key == "space") {
      current->space = line.words;
      current->spaceNumbers = line.numbers;
    } else if (line.key == "point") {
      current->points.conservativeResize(current->points.rows() + 1, line.row().size());
      current->points.bottomRows(1) = line.row();
    } else if (line.key == "grandmean") {
      current->grandMean = line.row();
    } else if (line.key == "metric") {
      current->metrics[line.words.at(0)] = line.numbers;
    } else {
      ADD_FAILURE() << "line " << line.lineNumber << ": unknown key " << line.key;
    }
  }
  return r;
}

void expectAgreement(const std::string& set, const std::string& metric,
                     const std::vector<double>& expected, const MatrixRef& points,
                     const RowRef& grandMean, Eigen::Index groupRow, Eigen::Index groupRows,
                     std::size_t g) {
  SCOPED_TRACE(set + " " + metric + " group " + std::to_string(g + 1));
  ASSERT_LT(g, expected.size());
  const double v =
      findDisparityMetric(metric).compute(points.middleRows(groupRow, groupRows), grandMean);
  EXPECT_NEAR(v, expected[g], kAgreement * std::abs(expected[g]));
}

TEST(DisparityMetricsCrosscheck, AgreeWithR) {
  const Reference r = readFixture();
  ASSERT_EQ(r.files, test_data::apeGroupNames());
  const std::vector<Matrix>& groups = test_data::apeGroups();
  const TangentCoordinates t = tangentCoordinates(groups, r.mean);
  // Every metric of every set but the ellipsoid and hull in the 16 tangent
  // coordinates, which span only 12 axes.
  const std::map<std::string, std::size_t> expectedCount = {
      {"tangent", 10}, {"pc4", 12}, {"share90", 12}, {"box", 12}};
  ASSERT_EQ(r.sets.size(), expectedCount.size());
  for (const auto& [name, set] : r.sets) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(set.space.empty());
    EXPECT_EQ(set.metrics.size(), expectedCount.at(name));
    const std::string& kind = set.space[0];
    if (kind == "points") {
      ASSERT_EQ(set.points.rows(), 8);
      for (const auto& [metric, values] : set.metrics) {
        expectAgreement(name, metric, values, set.points, set.grandMean, 0, 8, 0);
      }
      continue;
    }
    MetricSpaceChoice choice;
    if (kind == "components") {
      choice = {MetricSpaceChoice::Kind::Components, static_cast<int>(set.spaceNumbers.at(0)), 0};
    } else if (kind == "share") {
      choice = {MetricSpaceChoice::Kind::VarianceShare, 0, set.spaceNumbers.at(0)};
    } else {
      ASSERT_EQ(kind, "tangent");
    }
    const MetricSpace space = metricSpace(t, choice);
    if (kind == "share") {
      EXPECT_EQ(space.q, set.spaceNumbers.at(1));
    }
    for (const auto& [metric, values] : set.metrics) {
      Eigen::Index row = 0;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        expectAgreement(name, metric, values, space.points, space.grandMean, row, groups[g].rows(),
                        g);
        row += groups[g].rows();
      }
    }
    if (kind == "tangent") {
      // What R leaves out, ours refuses.
      testing::expectError(
          [&] { ellipsoidVolume(space.points.topRows(groups[0].rows())); },
          "The ellipsoid volume is zero: the specimens lie in fewer than 16 dimensions");
      testing::expectError(
          [&] { findDisparityMetric("hull-volume").compute(space.points, space.grandMean); },
          "The convex hull volume takes at most 6 axes; these points have 16");
    }
  }
}

}  // namespace
}  // namespace morvane

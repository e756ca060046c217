// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of disparity among groups against plain R on the tangent
// coordinates of the R package shapes (procGPA, tangentcoords = "partial"):
// the three measures of the ape groups, their pooled values and partial
// disparities, and for two groups of 3 and 4 ape specimens the observed
// statistics and the exact permutation p-values from all 35 arrangements. The
// reference values are in tests/data/group_comparison_crosscheck.txt, written
// by scripts/group_comparison_fixture.R (which describes every line, the
// checks made on R's side, and how to rerun it).
//
// procGPA fits onto the exact full Procrustes mean; ours is passed that mean
// (the fixture's, with a trailing number), so that what is compared is the
// fit, the projection and the measures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "disparity/group_disparity.h"
#include "disparity/permutation_tests.h"
#include "platform/types.h"

namespace morvane {
namespace {

struct Set {
  std::vector<std::string> files;
  std::vector<std::vector<int>> rows;  // small: the rows taken of each file, 1-based
  std::vector<int> sizes;
  RowVector mean;
  std::map<std::string, std::vector<double>> disparity, partial;
  std::map<std::string, double> total, statistic, exactP;
};

std::map<std::string, Set> readFixture() {
  std::map<std::string, Set> sets;
  Set* current = nullptr;
  for (const test_data::FixtureLine& line :
       test_data::fixtureLines("group_comparison_crosscheck.txt")) {
    const std::string& key = line.key;
    if (key == "set") {
      current = &sets[line.words.at(0)];
      continue;
    }
    if (current == nullptr) continue;
    if (key == "files") {
      current->files = line.words;
    } else if (key == "sizes") {
      current->sizes = line.wholeNumbers();
    } else if (key == "rows") {
      const std::vector<int> v = line.wholeNumbers();
      current->rows.resize(static_cast<std::size_t>(v.at(0)));
      current->rows.back().assign(v.begin() + 1, v.end());
    } else if (key == "mean") {
      const std::vector<double>& v = line.numbers;
      current->mean.resize(static_cast<Eigen::Index>(v.size()) + 1);
      for (std::size_t j = 0; j < v.size(); ++j) {
        current->mean(static_cast<Eigen::Index>(j)) = v[j];
      }
      current->mean(current->mean.size() - 1) = 999.0;  // the trailing number
    } else {
      const std::string& metric = line.words.at(0);
      const std::vector<double>& v = line.numbers;
      if (key == "disparity") current->disparity[metric] = v;
      if (key == "partial") current->partial[metric] = v;
      if (key == "total") current->total[metric] = v.at(0);
      if (key == "statistic") current->statistic[metric] = v.at(0);
      if (key == "exact") current->exactP[metric] = v.at(2);
    }
  }
  return sets;
}

const Set& fixtureSet(const std::string& name) {
  static const std::map<std::string, Set> sets = readFixture();
  const auto it = sets.find(name);
  if (it == sets.end()) {
    static const Set none;
    ADD_FAILURE() << "the fixture has no set " << name;
    return none;
  }
  return it->second;
}

struct Metric {
  std::string key;
  DisparityMetric metric;
};
const std::vector<Metric> kMetrics = {{"PV", DisparityMetric::ProcrustesVariance},
                                      {"SV", DisparityMetric::SumOfVariances},
                                      {"MPD", DisparityMetric::MeanPairwiseDistance}};

// How far ours may be from R's, relative: both compute the same closed forms
// from the same mean, so what is left is rounding (and the 17 digits of the
// mean). Measured: at most 9e-16 for the groups' measures and the partial
// disparities of the apes, 4e-15 for the pooled ones, and 3.5e-14 for the
// small design's statistics (differences of two close numbers). The p-values of 20,000
// permutations came out within 1.4 of their spreads.
constexpr double kRelative = 1e-12;

void expectClose(double ours, double theirs, const std::string& what) {
  EXPECT_NEAR(ours, theirs, kRelative * std::abs(theirs)) << what;
}

TEST(GroupComparisonCrosscheck, MeasuresOfTheApeGroups) {
  const Set& s = fixtureSet("apes");
  ASSERT_EQ(s.files, test_data::apeGroupNames());
  for (const Metric& m : kMetrics) {
    SCOPED_TRACE(m.key);
    const GroupDisparities r = groupDisparities(test_data::apeGroups(), s.mean, m.metric);
    EXPECT_EQ(r.sizes, s.sizes);
    ASSERT_EQ(r.disparity.size(), static_cast<Eigen::Index>(s.disparity.at(m.key).size()));
    for (Eigen::Index g = 0; g < r.disparity.size(); ++g) {
      expectClose(r.disparity(g), s.disparity.at(m.key)[static_cast<std::size_t>(g)],
                  "group " + std::to_string(g + 1));
    }
    expectClose(r.total, s.total.at(m.key), "pooled");
    if (m.metric == DisparityMetric::MeanPairwiseDistance) {
      EXPECT_EQ(r.partial.size(), 0);
      continue;
    }
    ASSERT_EQ(r.partial.size(), r.disparity.size());
    for (Eigen::Index g = 0; g < r.partial.size(); ++g) {
      expectClose(r.partial(g), s.partial.at(m.key)[static_cast<std::size_t>(g)],
                  "partial of group " + std::to_string(g + 1));
    }
  }
}

// The two small groups as the fixture took them from the ape files.
std::vector<Matrix> smallDesign(const Set& s) {
  std::vector<Matrix> groups;
  for (std::size_t g = 0; g < s.files.size() && g < s.rows.size(); ++g) {
    const Matrix file = test_data::apeGroup(s.files[g]);
    Matrix group(static_cast<Eigen::Index>(s.rows[g].size()), file.cols());
    for (std::size_t i = 0; i < s.rows[g].size(); ++i) {
      group.row(static_cast<Eigen::Index>(i)) = file.row(s.rows[g][i] - 1);
    }
    groups.push_back(group);
  }
  return groups;
}

// The observed statistic of every measure, and the p-value of 20,000 random
// permutations against the exact one of all 35 arrangements: p-hat =
// (1 + X) / (P + 1) with X binomial (P, p), so its spread is about
// sqrt(p (1 - p) / P), 0.003 here; allowed four and a half times that (the
// seed is fixed, so the test repeats).
TEST(GroupComparisonCrosscheck, SmallDesignAgainstItsExactPermutationTest) {
  const Set& s = fixtureSet("small");
  const std::vector<Matrix> groups = smallDesign(s);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].rows() + groups[1].rows(), 7);
  constexpr int kPermutations = 20000;
  for (const Metric& m : kMetrics) {
    SCOPED_TRACE(m.key);
    const DisparityTests r =
        pairwiseDisparityTests(groups, s.mean, m.metric, kPermutations, 20260101);
    for (Eigen::Index g = 0; g < 2; ++g) {
      expectClose(r.observed.disparity(g), s.disparity.at(m.key)[static_cast<std::size_t>(g)],
                  "group " + std::to_string(g + 1));
    }
    expectClose(std::abs(r.difference(0, 1)), s.statistic.at(m.key), "statistic");
    const double exact = s.exactP.at(m.key);
    const double spread = std::sqrt(exact * (1.0 - exact) / kPermutations);
    EXPECT_NEAR(r.p(0, 1), exact, 4.5 * spread);
    EXPECT_EQ(r.holm(0, 1), r.p(0, 1));  // one pair: nothing to adjust
  }
}

}  // namespace
}  // namespace morvane

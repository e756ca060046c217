// SPDX-License-Identifier: GPL-3.0-or-later
// Morvane's principal components of shape against those of the R package
// shapes (procGPA with tangentcoords = "partial", tolerances tightened) on
// the ape data pooled and on a larger set made in R. The reference values are
// in tests/data/morphospace_crosscheck.txt, written by
// scripts/morphospace_fixture.R (which describes every line, the checks made
// on R's side, and how to rerun it).
//
// procGPA fits onto the exact full Procrustes mean; ours is passed that mean
// (the fixture's, with a trailing number), so that the comparison is of the
// tangent coordinates and the components alone. The grand mean the window
// computes (grandMeanOfSpecimens) stops short of the exact mean by design:
// the last test measures what that costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "disparity/grand_mean.h"
#include "geometry/configuration.h"
#include "morphospace/shape_pca.h"
#include "platform/types.h"

namespace morvane {
namespace {

struct Set {
  int n = 0;
  int k = 0;
  int m = 0;
  std::vector<std::string> files;         // apes: the group files
  std::vector<std::vector<double>> rows;  // synthetic: group number, then the row
  RowVector mean;
  std::vector<double> eigenvalues;
  std::vector<double> percent;
  std::vector<std::vector<double>> scores;   // per specimen
  std::vector<std::vector<double>> tangent;  // per specimen (apes only)
};

std::map<std::string, Set> readPcaFixture() {
  std::map<std::string, Set> sets;
  Set* current = nullptr;
  for (const test_data::FixtureLine& line : test_data::fixtureLines("morphospace_crosscheck.txt")) {
    const std::string& key = line.key;
    if (key == "set") {
      current = &sets[line.words.at(0)];
      const std::vector<int> shape = line.wholeNumbers();
      current->n = shape.at(0);
      current->k = shape.at(1);
      current->m = shape.at(2);
      continue;
    }
    if (current == nullptr) continue;
    if (key == "files") {
      current->files = line.words;
    } else if (key == "specimen") {
      current->rows.push_back(line.numbers);
    } else if (key == "mean") {
      current->mean = line.row();
    } else if (key == "eigenvalues") {
      current->eigenvalues = line.numbers;
    } else if (key == "percent") {
      current->percent = line.numbers;
    } else if (key == "scores" || key == "tangent") {
      const int i = static_cast<int>(line.numbers.at(0));
      auto& table = key == "scores" ? current->scores : current->tangent;
      if (i != static_cast<int>(table.size()) + 1) ADD_FAILURE() << key << " line " << i;
      table.emplace_back(line.numbers.begin() + 1, line.numbers.end());
    }
  }
  return sets;
}

const std::map<std::string, Set>& pcaFixture() {
  static const std::map<std::string, Set> sets = readPcaFixture();
  return sets;
}

// The groups of a set: the ape files, or the rows made in R split by their
// group numbers.
std::vector<Matrix> groupsOf(const std::string& name, const Set& s) {
  if (name == "apes") return test_data::apeGroups();
  std::vector<Matrix> groups;
  for (const std::vector<double>& r : s.rows) {
    const auto g = static_cast<std::size_t>(r.at(0));
    if (g < 1 || r.size() != static_cast<std::size_t>(2 * s.k + 2)) {
      ADD_FAILURE() << "a specimen row of the fixture is malformed";
      return {};
    }
    if (groups.size() < g) groups.resize(g);
    Matrix& group = groups[g - 1];
    group.conservativeResize(group.rows() + 1, 2 * s.k + 1);
    for (int j = 0; j <= 2 * s.k; ++j)
      group(group.rows() - 1, j) = r[static_cast<std::size_t>(j + 1)];
  }
  return groups;
}

// R's mean made a reference row (trailing number appended).
RowVector referenceRow(const RowVector& landmarks) {
  RowVector row(landmarks.size() + 1);
  row << landmarks, 999.0;
  return row;
}

// How far our numbers may be from R's. The fixture holds procGPA's exact
// route (eigen2d = TRUE: the mean as an eigenvector, no iteration), and ours
// computes the same closed forms from the same mean, so what is left is
// rounding. Measured on these data: the largest gap of any score, relative to
// the largest score of its component, 2.8e-14 (apes) and 6.6e-13 (synthetic,
// on its smaller components, whose variances lie close together); of any
// tangent coordinate, relative to the largest, 7.2e-15; of a percentage,
// 8.5e-14 absolute; of an eigenvalue, relative, 2.7e-14. The bounds leave a
// hundred times those for other compilers and platforms. (procGPA's own
// iteration is 1e-10 off its exact route in the scores, see the script.) A
// fit of another kind is off by far more: the full fit projected gives
// percentages off by 0.04, procGPA's default tangent coordinates ("residual")
// by 0.08 and a thirteenth component, both on the apes.
constexpr double kScores = 1e-10;
constexpr double kTangent = 1e-12;
constexpr double kPercent = 1e-11;
constexpr double kEigenvalues = 1e-11;

class ShapePcaCrosscheckTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_EQ(pcaFixture().count(GetParam()), 1u) << "missing from the fixture";
    set_ = &pcaFixture().at(GetParam());
    groups_ = groupsOf(GetParam(), *set_);
    Eigen::Index n = 0;
    for (const Matrix& g : groups_) n += g.rows();
    ASSERT_EQ(n, set_->n);
    ASSERT_EQ(set_->mean.size(), 2 * set_->k);
    ASSERT_EQ(set_->eigenvalues.size(), static_cast<std::size_t>(set_->m));
    ASSERT_EQ(set_->percent.size(), static_cast<std::size_t>(set_->m));
    ASSERT_EQ(set_->scores.size(), static_cast<std::size_t>(set_->n));
    pca_ = shapePca(groups_, referenceRow(set_->mean));
  }
  const Set* set_ = nullptr;
  std::vector<Matrix> groups_;
  ShapePca pca_;
};

TEST_P(ShapePcaCrosscheckTest, TheSameComponentsWithTheSameVariances) {
  const Set& s = *set_;
  ASSERT_EQ(pca_.eigenvalues.size(), s.m);
  for (int j = 0; j < s.m; ++j) {
    SCOPED_TRACE("PC" + std::to_string(j + 1));
    EXPECT_NEAR(pca_.percent(j), s.percent[static_cast<std::size_t>(j)], kPercent);
    EXPECT_NEAR(pca_.eigenvalues(j), s.eigenvalues[static_cast<std::size_t>(j)],
                kEigenvalues * s.eigenvalues[static_cast<std::size_t>(j)]);
  }
}

TEST_P(ShapePcaCrosscheckTest, ScoresUpToTheSignOfEachComponent) {
  const Set& s = *set_;
  ASSERT_EQ(pca_.scores.rows(), s.n);
  ASSERT_EQ(pca_.scores.cols(), s.m);
  for (int j = 0; j < s.m; ++j) {
    SCOPED_TRACE("PC" + std::to_string(j + 1));
    double dot = 0.0;
    double largest = 0.0;
    for (int i = 0; i < s.n; ++i) {
      const double theirs = s.scores[static_cast<std::size_t>(i)].at(static_cast<std::size_t>(j));
      dot += theirs * pca_.scores(i, j);
      largest = std::max(largest, std::abs(theirs));
    }
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < s.n; ++i) {
      const double theirs = s.scores[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      EXPECT_NEAR(sign * pca_.scores(i, j), theirs, kScores * largest) << "specimen " << i + 1;
    }
  }
}

// The tangent coordinates less the grand mean are procGPA's tan (taken back
// from its Helmert basis to the landmarks by the script); the fixture holds
// them for the apes.
TEST(ShapePcaCrosscheck, TangentCoordinatesLessTheGrandMean) {
  ASSERT_EQ(pcaFixture().count("apes"), 1u);
  const Set& s = pcaFixture().at("apes");
  ASSERT_EQ(s.tangent.size(), static_cast<std::size_t>(s.n));
  const ShapePca pca = shapePca(test_data::apeGroups(), referenceRow(s.mean));
  // R's mean is of unit size already; ours is the same row.
  const RowVector mu = pca.grandmean.head(2 * s.k);
  EXPECT_LT((mu - s.mean).cwiseAbs().maxCoeff(), 1e-15);
  double largest = 0.0;
  for (const std::vector<double>& t : s.tangent) {
    for (const double v : t) largest = std::max(largest, std::abs(v));
  }
  for (int i = 0; i < s.n; ++i) {
    const std::vector<double>& theirs = s.tangent[static_cast<std::size_t>(i)];
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(2 * s.k));
    for (int j = 0; j < 2 * s.k; ++j) {
      EXPECT_NEAR(pca.tangent(i, j) - mu(j), theirs[static_cast<std::size_t>(j)], kTangent * largest)
          << "specimen " << i + 1 << ", coordinate " << j + 1;
    }
  }
}

TEST(ShapePcaCrosscheck, FixtureIsForTheApeGroups) {
  ASSERT_EQ(pcaFixture().count("apes"), 1u);
  EXPECT_EQ(pcaFixture().at("apes").files, test_data::apeGroupNames());
}

// With the grand mean the window computes from all specimens, which our
// consensus leaves 4.3e-7 from the exact mean in full Procrustes distance
// (tests/geometry/shapes_crosscheck_test.cc), the tangent plane touches the
// sphere that far from R's. Measured: percentages off by 9.9e-8 at most,
// scores by 8.3e-8 of their component's largest. The bounds, ten times
// those, are still far below what a wrong fit costs (see above).
TEST(ShapePcaCrosscheck, TheWindowsGrandMeanComesClose) {
  ASSERT_EQ(pcaFixture().count("apes"), 1u);
  const Set& s = pcaFixture().at("apes");
  const std::vector<Matrix>& apes = test_data::apeGroups();
  const ShapePca pca = shapePca(apes, grandMeanOfSpecimens(apes).grandmean);
  ASSERT_EQ(pca.eigenvalues.size(), s.m);
  for (int j = 0; j < s.m; ++j) {
    SCOPED_TRACE("PC" + std::to_string(j + 1));
    EXPECT_NEAR(pca.percent(j), s.percent[static_cast<std::size_t>(j)], 1e-6);
    double dot = 0.0;
    double largest = 0.0;
    for (int i = 0; i < s.n; ++i) {
      const double theirs = s.scores[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      dot += theirs * pca.scores(i, j);
      largest = std::max(largest, std::abs(theirs));
    }
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < s.n; ++i) {
      const double theirs = s.scores[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      EXPECT_NEAR(sign * pca.scores(i, j), theirs, 1e-6 * largest) << "specimen " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(R, ShapePcaCrosscheckTest, ::testing::Values("apes", "synthetic"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace morvane

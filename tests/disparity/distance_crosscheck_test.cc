// Morvane's distance analyses against values computed independently in R on
// the ape data: one group against the grand mean, the pairwise distances
// within a group and between two groups, and the distance-based disparity of
// the group means, raw and size-corrected. The reference values are in
// tests/data/distance_crosscheck.txt, written by scripts/distance_fixture.R
// (which describes every line and says how to rerun it); its means come from
// the package shapes (procGPA, converged far beyond ours) and its distances
// from procdist.
//
// The analyses are called here as the actions call them, with the ape groups
// in the order of examples/data/apes/groups.chain: group 1 (gorf) against the
// grand mean of all specimens and within itself, group 1 against group 3
// (panf), and the six group means.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "disparity/distance_reports.h"
#include "disparity/grand_mean.h"
#include "disparity/mean_disparity.h"
#include "files/dload.h"
#include "platform/types.h"

namespace morvane {
namespace {

const std::vector<std::string> kGroups = {"gorf", "gorm", "panf", "panm", "pongof", "pongom"};

// How far ours may be from R's, relative to R's value.
//
// R's means are converged to about 1e-13. Ours are not: the consensus stops
// as soon as the mean moves by at most k 2^-26 in summed squares (k = 8
// landmarks), which leaves each mean some 1e-8 (a group) to 4e-7 (all 167
// specimens pooled) from the exact mean in full Procrustes distance. A
// distance to such a mean moves by at most that much, and the disparities and
// summaries built from the distances inherit it. The largest gaps measured on
// these data (relative to the value):
//   to the grand mean (specimens, group mean)      2.6e-7
//   to the group mean, Foote disparity             6.9e-8
//   pairs within group 1, group 1 against group 3  9.8e-10
//   raw group means: distances, D, contributions   5.7e-8
//   size-corrected means, full and partial         5.4e-8
// 2e-6 is ten times the largest of these with room to spare. The reports
// print four significant digits (five for the contributions), so agreement
// at 2e-6 is far beyond anything a report shows.
constexpr double kTolerance = 2e-6;

struct Fixture {
  std::vector<std::string> groups;
  std::map<std::string, std::vector<double>> values;
};

Fixture readFixture() {
  std::ifstream file(std::string(MORVANE_TEST_DATA_DIR) + "/distance_crosscheck.txt");
  Fixture f;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "groups") {
      for (std::string name; in >> name;) f.groups.push_back(name);
      continue;
    }
    std::vector<double>& v = f.values[key];
    for (double d; in >> d;) v.push_back(d);
  }
  return f;
}

const Fixture& fixture() {
  static const Fixture f = readFixture();
  return f;
}

// The numbers of one line of the fixture; a missing line fails the test and
// gives no numbers, so the size checks that follow fail too.
const std::vector<double>& reference(const std::string& key) {
  static const std::vector<double> none;
  const auto it = fixture().values.find(key);
  if (it == fixture().values.end()) {
    ADD_FAILURE() << key << " is missing from the fixture";
    return none;
  }
  return it->second;
}

const std::vector<Matrix>& apes() {
  static const std::vector<Matrix> groups = [] {
    std::vector<Matrix> g;
    for (const std::string& name : kGroups) {
      g.push_back(dload(std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/" + name + ".txt").value());
    }
    return g;
  }();
  return groups;
}

void expectClose(double ours, double theirs) {
  EXPECT_NEAR(ours, theirs, kTolerance * std::abs(theirs));
}

void expectScalar(const std::string& key, double ours) {
  SCOPED_TRACE(key);
  const std::vector<double>& r = reference(key);
  ASSERT_EQ(r.size(), 1u);
  expectClose(ours, r[0]);
}

void expectEach(const std::string& key, const ColVector& ours) {
  SCOPED_TRACE(key);
  const std::vector<double>& r = reference(key);
  ASSERT_EQ(static_cast<std::size_t>(ours.size()), r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i + 1));
    expectClose(ours(static_cast<Eigen::Index>(i)), r[i]);
  }
}

// Mean, smallest, largest and RMS, as the reports print them.
void expectSummary(const std::string& key, const ColVector& d) {
  SCOPED_TRACE(key);
  const std::vector<double>& r = reference(key);
  ASSERT_EQ(r.size(), 4u);
  const DistanceSummary s = summariseDistances(d);
  const struct {
    const char* name;
    double ours;
  } table[] = {{"mean", s.mean}, {"min", s.min}, {"max", s.max}, {"rms", s.rms}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(table[i].name);
    expectClose(table[i].ours, r[i]);
  }
}

// Each group's partial disparity d_g^2 / (count - 1), as the partial reports
// print it.
ColVector contributions(const ColVector& d) {
  return d.array().square() / static_cast<double>(d.size() - 1);
}

std::vector<double> targets() {
  const std::vector<double>& t = reference("targets");
  EXPECT_EQ(t.size(), kGroups.size());
  return t;
}

TEST(DistanceCrosscheck, FixtureIsForTheseGroups) {
  EXPECT_EQ(fixture().groups, kGroups);
  ASSERT_EQ(apes().size(), kGroups.size());
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    SCOPED_TRACE(kGroups[g]);
    EXPECT_EQ(apes()[g].cols(), 17);
  }
}

TEST(DistanceCrosscheck, GroupAgainstTheGrandMean) {
  const RowVector grand = grandMeanOfSpecimens(apes()).grandmean;
  const GroupToGrandMean d = groupToGrandMean(apes()[0], grand);
  expectScalar("mean_to_grand", d.meanToGrand);
  expectEach("to_grand", d.toGrand);
  expectSummary("to_grand_summary", d.toGrand);
  expectEach("to_group", d.toGroup);
  expectSummary("to_group_summary", d.toGroup);
  expectScalar("within_disparity", footeDisparity(d.toGroup));
}

TEST(DistanceCrosscheck, PairsWithinAGroup) {
  const ColVector d = withinGroupDistances(apes()[0]);
  expectEach("within", d);
  expectSummary("within_summary", d);
}

TEST(DistanceCrosscheck, PairsBetweenTwoGroups) {
  const ColVector d = betweenGroupDistances(apes()[0], apes()[2]);
  expectEach("between", d);
  expectSummary("between_summary", d);
}

TEST(DistanceCrosscheck, RawGroupMeans) {
  // The stored grand mean is the one of all specimens (kind 1), which the
  // analysis replaces by the consensus of the group means.
  const RowVector stored = grandMeanOfSpecimens(apes()).grandmean;
  const MeansAboutGrandMean r = meansAboutGrandMean(groupMeans(apes()), stored, 1,
                                                    FitOrder::AlignThenFit, DistanceKind::Full);
  expectEach("raw_distances", r.distances);
  expectScalar("raw_disparity", r.disparity);
  expectEach("raw_contributions", contributions(r.distances));
}

TEST(DistanceCrosscheck, SizeCorrectedGroupMeans) {
  const std::vector<double> t = targets();
  const Matrix means = sizeCorrectedGroupMeans(apes(), t);
  const RowVector stored = grandMeanOfSpecimens(apes()).grandmean;
  // Full distances in the order of the unresampled action, partial ones in
  // the order of the bootstrapped action's observed value.
  const struct {
    const char* name;
    FitOrder order;
    DistanceKind kind;
  } cases[] = {
      {"corrected_full", FitOrder::FitThenAlign, DistanceKind::Full},
      {"corrected_partial", FitOrder::AlignThenFit, DistanceKind::Partial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeansAboutGrandMean r = meansAboutGrandMean(means, stored, 1, c.order, c.kind);
    expectEach(std::string(c.name) + "_distances", r.distances);
    expectScalar(std::string(c.name) + "_disparity", r.disparity);
    if (c.kind == DistanceKind::Full) {
      expectEach("corrected_contributions", contributions(r.distances));
    }
  }
}

}  // namespace
}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Morvane's distance analyses against values computed independently in R on
// the ape data: one group against the grand mean, the pairwise distances
// within a group and between two groups, and the distance-based disparity of
// the group means, raw and size-corrected (from the specimens as read and from
// the specimens fitted onto the grand mean). The reference values are in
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
#include <map>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "disparity/distance_reports.h"
#include "disparity/grand_mean.h"
#include "disparity/mean_disparity.h"
#include "platform/types.h"

namespace morvane {
namespace {

const std::vector<std::string>& kGroups = test_data::apeGroupNames();

// How far ours may be from R's, relative to R's value: ten to twenty times
// the largest gap measured on these data for each kind of quantity. The
// margin is for other compilers and platforms, where different rounding can
// stop the consensus one pass earlier or later.
//
// The gaps are ours, not R's: the script checks R's means against the exact
// (eigenvector) mean to 1e-11, and distances to the exact means agree with
// the fixture to about 1e-11. Our consensus stops as soon as the mean moves
// by at most k 2^-26 in summed squares (k = 8 landmarks); on these data that
// leaves the consensus of a group 1e-8 to 5e-8 from the exact mean in full
// Procrustes distance, the grand mean of all 167 specimens 4.3e-7, and the
// consensus of the six group means 2.7e-7 (raw) and 6.1e-7 (size-corrected).
//
// A distance to a mean is off by at most the mean's own error: largest gap
// 5.6e-7 absolute, 1.1e-5 relative (the size-corrected group means to their
// consensus; the size-corrected means of the fitted specimens 4.8e-7 and
// 9.5e-6; specimens to the grand mean reach 8e-6).
constexpr double kToAMean = 2e-4;
// A group's contribution d^2 / (count - 1) doubles that relative gap: 2.2e-5
// (1.9e-5 for the fitted specimens).
constexpr double kSquaredToAMean = 4e-4;
// A pairwise distance is measured to a fitted specimen, whose size
// cos(rho_iM) is the only inexact factor: the specimens sit on the
// last-but-one mean of the iteration. Largest gap 7.3e-7.
constexpr double kPairs = 1e-5;
// A sum of squared distances about a consensus is stationary at the exact
// consensus, so that consensus's error enters only to second order (the
// Foote disparity within group 1 agrees to 4e-14); what is left comes from
// the errors of the group means themselves. Largest gap 1.2e-7 (7.4e-8 for
// the fitted specimens).
constexpr double kDisparity = 2e-6;
//
// The reports print summaries and disparities to four or five significant
// digits, coarser than these tolerances, and none of those printed here
// differs from R's. The partial reports print each group's contribution to
// five digits, which is about the size of its gap: the last digit printed can
// differ from the exactly converged value, and on these data does for one
// raw group and three size-corrected ones, and for four of the six when the
// specimens are first fitted onto the grand mean (the bootstrapped partial
// report of the sessions prints ours).

struct Fixture {
  std::vector<std::string> groups;
  std::map<std::string, std::vector<double>> values;
};

Fixture readFixture() {
  Fixture f;
  for (const test_data::FixtureLine& line : test_data::fixtureLines("distance_crosscheck.txt")) {
    if (line.key == "groups") {
      f.groups = line.words;
    } else {
      f.values[line.key] = line.numbers;
    }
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

const std::vector<Matrix>& apes() { return test_data::apeGroups(); }

void expectClose(double ours, double theirs, double tolerance) {
  EXPECT_NEAR(ours, theirs, tolerance * std::abs(theirs));
}

void expectScalar(const std::string& key, double ours, double tolerance) {
  SCOPED_TRACE(key);
  const std::vector<double>& r = reference(key);
  ASSERT_EQ(r.size(), 1u);
  expectClose(ours, r[0], tolerance);
}

void expectEach(const std::string& key, const ColVector& ours, double tolerance) {
  SCOPED_TRACE(key);
  const std::vector<double>& r = reference(key);
  ASSERT_EQ(static_cast<std::size_t>(ours.size()), r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i + 1));
    expectClose(ours(static_cast<Eigen::Index>(i)), r[i], tolerance);
  }
}

// Mean, smallest, largest and RMS, as the reports print them.
void expectSummary(const std::string& key, const ColVector& d, double tolerance) {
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
    expectClose(table[i].ours, r[i], tolerance);
  }
}

// Each group's partial disparity d_g^2 / (count - 1), as the partial reports
// print it.
ColVector contributions(const ColVector& d) {
  return d.array().square() / static_cast<double>(d.size() - 1);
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
  expectScalar("mean_to_grand", d.meanToGrand, kToAMean);
  expectEach("to_grand", d.toGrand, kToAMean);
  expectSummary("to_grand_summary", d.toGrand, kToAMean);
  expectEach("to_group", d.toGroup, kToAMean);
  expectSummary("to_group_summary", d.toGroup, kToAMean);
  expectScalar("within_disparity", footeDisparity(d.toGroup), kDisparity);
}

TEST(DistanceCrosscheck, PairsWithinAGroup) {
  const ColVector d = withinGroupDistances(apes()[0]);
  expectEach("within", d, kPairs);
  expectSummary("within_summary", d, kPairs);
}

TEST(DistanceCrosscheck, PairsBetweenTwoGroups) {
  const ColVector d = betweenGroupDistances(apes()[0], apes()[2]);
  expectEach("between", d, kPairs);
  expectSummary("between_summary", d, kPairs);
}

TEST(DistanceCrosscheck, RawGroupMeans) {
  // The stored grand mean is the one of all specimens (kind 1), which the
  // analysis replaces by the consensus of the group means.
  const RowVector stored = grandMeanOfSpecimens(apes()).grandmean;
  const MeansAboutGrandMean r = meansAboutGrandMean(groupMeans(apes()), stored, 1,
                                                    FitOrder::AlignThenFit, DistanceKind::Full);
  expectEach("raw_distances", r.distances, kToAMean);
  expectScalar("raw_disparity", r.disparity, kDisparity);
  expectEach("raw_contributions", contributions(r.distances), kSquaredToAMean);
}

TEST(DistanceCrosscheck, SizeCorrectedGroupMeans) {
  const std::vector<double>& t = reference("targets");
  ASSERT_EQ(t.size(), kGroups.size());
  const Matrix means = sizeCorrectedGroupMeans(apes(), t);
  // As above, the stored grand mean of all specimens is not used: the means
  // are measured against their own consensus.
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
    const std::string key = c.name;
    const MeansAboutGrandMean r = meansAboutGrandMean(means, stored, 1, c.order, c.kind);
    expectEach(key + "_distances", r.distances, kToAMean);
    expectScalar(key + "_disparity", r.disparity, kDisparity);
    expectEach(key + "_contributions", contributions(r.distances), kSquaredToAMean);
  }
}

// As the sessions run it after the grand mean of all specimens: every group
// replaced by its specimens fitted onto that grand mean (full fit, so each is
// left at size cos(rho) to it), the trailing sizes of the files kept as the
// regressor.
TEST(DistanceCrosscheck, SizeCorrectedFittedGroupMeans) {
  const std::vector<double>& t = reference("targets");
  ASSERT_EQ(t.size(), kGroups.size());
  const GrandMean grand = grandMeanOfSpecimens(apes());
  ASSERT_EQ(grand.groups.size(), kGroups.size());
  const Matrix means = sizeCorrectedGroupMeans(grand.groups, t);
  const struct {
    const char* name;
    FitOrder order;
    DistanceKind kind;
  } cases[] = {
      {"fitted_corrected_full", FitOrder::FitThenAlign, DistanceKind::Full},
      {"fitted_corrected_partial", FitOrder::AlignThenFit, DistanceKind::Partial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = c.name;
    const MeansAboutGrandMean r = meansAboutGrandMean(means, grand.grandmean, 1, c.order, c.kind);
    expectEach(key + "_distances", r.distances, kToAMean);
    expectScalar(key + "_disparity", r.disparity, kDisparity);
    expectEach(key + "_contributions", contributions(r.distances), kSquaredToAMean);
  }
}

}  // namespace
}  // namespace morvane

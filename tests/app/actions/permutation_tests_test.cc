// SPDX-License-Identifier: GPL-3.0-or-later
// The permutation tests of every pair of groups ("compare-disparity") run
// through the session: the report's pairs, p-values and Holm's adjustment,
// the permutations asked for and reported, a seeded run, and what it refuses.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "platform/text.h"

namespace morvane::test {
namespace {

// One pair's line of the report: |d|, p and Holm's p.
struct PairLine {
  double d, p, holm;
};

class PermutationTestsTest : public AppTest {
 protected:
  StepOutcome compare(ComparedMetric metric, int permutations) {
    return session_.run(CompareDisparityRequest{metric, permutations});
  }
};

// How far a positive number printed with six significant digits (%.6g) may
// be from its value: half a unit of its sixth digit.
double sixDigitRounding(double x) { return 0.5 * std::pow(10.0, std::floor(std::log10(x)) - 5); }

// Holm's step-down adjustment written out for three p-values: the smallest
// times 3, the next times 2 and the largest times 1, each at least the one
// before it and at most 1.
std::array<double, 3> holmOfThree(const std::array<double, 3>& p) {
  std::array<std::size_t, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  std::array<double, 3> out{};
  double floor = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    floor = std::max(floor, std::min(1.0, double(3 - i) * p[order[i]]));
    out[order[i]] = floor;
  }
  return out;
}

TEST_F(PermutationTestsTest, EveryPairHasItsPValueAndHolmsAdjustment) {
  struct Case {
    const char* label;
    bool grandMean;  // a grand mean current (else the one of all specimens, not kept)
    ComparedMetric metric;
    int permutations;
    const char* measure;  // the report's line on the measure
    const char* used;     // the report's line on the grand mean
  };
  const char* current = "Grand mean: the current grand mean, of all specimens\n";
  const std::vector<Case> cases = {
      {"Procrustes variance, 199 permutations", true, ComparedMetric::kProcrustesVariance, 199,
       "\nDisparity: Procrustes variance", current},
      {"mean pairwise distance, no grand mean current", false,
       ComparedMetric::kMeanPairwiseDistance, 99, "\nDisparity: mean pairwise Procrustes distance",
       "Grand mean: the grand mean of all specimens, computed for this analysis (none was "
       "current)\n"},
      {"sum of variances, one permutation", true, ComparedMetric::kSumOfVariances, 1,
       "\nDisparity: sum of variances", current},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    if (c.grandMean) {
      loadApesWithGrandMean();
    } else {
      for (const std::string n : {"gorf.txt", "gorm.txt", "panf.txt"}) loadApe(n);
      events();
    }
    const RowVector grandmean = state().grandmean;
    const std::vector<Matrix> data(state().data.begin(), state().data.end());

    const StepOutcome o = compare(c.metric, c.permutations);
    ASSERT_EQ(o.status, StepStatus::kRan) << o.failure;
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(o.analysis, Analysis::PermutationTests);
    EXPECT_EQ(o.rule, ReplicateRule::kPermutations);
    EXPECT_EQ(o.replicates, c.permutations);
    ASSERT_TRUE(o.request);
    EXPECT_EQ(std::get<CompareDisparityRequest>(*o.request),
              (CompareDisparityRequest{c.metric, c.permutations}));

    const std::string report = text("ResultsBox");
    EXPECT_EQ(report.rfind("Comparison of disparity among groups: 85 specimens in 3 groups, 8 "
                           "landmarks\n",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find(c.used), std::string::npos);
    EXPECT_NE(report.find(c.measure), std::string::npos);
    EXPECT_NE(report.find(sprintf("Pairwise permutation tests: %i permutations of the specimens",
                                  {c.permutations})),
              std::string::npos);
    EXPECT_NE(report.find("Holm's adjustment is over\nall 3 pairs.\n"), std::string::npos);

    // The groups' disparities (and the line of all specimens).
    const auto groups = reportRows(report, "Group  Specimens  File");
    ASSERT_EQ(groups.size(), 4u);
    std::array<double, 3> disparity{};
    for (std::size_t g = 0; g < 3; ++g) {
      EXPECT_EQ(groups[g][2], state().fname[g]);
      disparity[g] = std::stod(groups[g].at(3));
    }
    EXPECT_EQ(groups[3][0], "All");

    // Every pair once, in order. |d| is the difference of the two groups'
    // disparities (each, as |d|, printed to six significant digits). With P
    // permutations p = (1 + k) / (P + 1) for a count k from 0 to P: in
    // (0, 1], a whole number of 1 / (P + 1). Holm's p is the step-down
    // adjustment of the three, never below the raw p.
    const auto pairs = reportRows(report, "Groups    |d|");
    ASSERT_EQ(pairs.size(), 3u);
    const std::array<std::array<std::size_t, 2>, 3> pairOf = {{{0, 1}, {0, 2}, {1, 2}}};
    std::array<PairLine, 3> lines{};
    std::array<double, 3> p{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& row = pairs[i];
      ASSERT_EQ(row.size(), 6u);
      EXPECT_EQ(row[0] + row[1] + row[2],
                std::to_string(pairOf[i][0] + 1) + "-" + std::to_string(pairOf[i][1] + 1));
      lines[i] = {std::stod(row[3]), std::stod(row[4]), std::stod(row[5])};
      p[i] = lines[i].p;
      const double a = disparity[pairOf[i][0]], b = disparity[pairOf[i][1]];
      EXPECT_NEAR(lines[i].d, std::abs(a - b),
                  sixDigitRounding(a) + sixDigitRounding(b) + sixDigitRounding(lines[i].d));
      EXPECT_GT(lines[i].p, 0.0);
      EXPECT_LE(lines[i].p, 1.0);
      const double k = lines[i].p * (c.permutations + 1);
      EXPECT_NEAR(k, std::round(k), 1e-9) << lines[i].p;
      EXPECT_GE(lines[i].holm, lines[i].p);
    }
    const std::array<double, 3> holm = holmOfThree(p);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(lines[i].holm, holm[i], 1e-9) << i;

    EXPECT_EQ(state().grandmean, grandmean);
    EXPECT_EQ(state().hasGrandMean(), c.grandMean);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
  }
}

// The permutations draw from the session's random source: a seed repeats
// the report byte for byte, and another seed deals other permutations (the
// p-values of these groups, near the middle of (0, 1], move with them).
TEST_F(PermutationTestsTest, ASeededRunRepeatsExactly) {
  loadApesWithGrandMean();
  const auto reportWithSeed = [this](std::uint64_t seed) {
    session_.run(SeedRequest{seed});
    EXPECT_EQ(compare(ComparedMetric::kProcrustesVariance, 99).status, StepStatus::kRan);
    return text("ResultsBox");
  };
  const std::string first = reportWithSeed(7);
  EXPECT_EQ(reportWithSeed(7), first);
  EXPECT_NE(reportWithSeed(8), first);
}

// What the tests cannot measure: the message on the console, no report, and
// the groups and the grand mean as they were.
TEST_F(PermutationTestsTest, GroupsItCannotCompareAreRefusedAndNothingChanges) {
  // The first gorilla female alone, a group of one specimen of the apes' 8
  // landmarks.
  std::ifstream gorf(apesFolder() + "gorf.txt");
  std::string firstSpecimen;
  std::getline(gorf, firstSpecimen);
  write("one.txt", firstSpecimen + "\n");
  struct Case {
    const char* label;
    std::vector<std::string> apes;  // ape files loaded
    bool oneSpecimen;               // one.txt loaded first
    int permutations;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no groups",
       {},
       false,
       99,
       "The comparison of disparity needs loaded groups; none is loaded"},
      {"one group",
       {"gorf.txt"},
       false,
       99,
       "The comparison of disparity among groups needs at least two groups; 1 loaded"},
      {"a group of one specimen",
       {"gorf.txt"},
       true,
       99,
       "The comparison of disparity among groups needs at least two specimens in every group; "
       "group 1 has 1"},
      {"no permutations",
       {"gorf.txt", "gorm.txt"},
       false,
       0,
       "The number of permutations must be from 1 to 10000000; got 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    if (c.oneSpecimen) load(dir(), "one.txt");
    for (const std::string& n : c.apes) loadApe(n);
    events();
    const std::string results = text("ResultsBox");
    const RowVector grandmean = state().grandmean;
    const std::vector<Matrix> data(state().data.begin(), state().data.end());

    const StepOutcome o = compare(ComparedMetric::kProcrustesVariance, c.permutations);
    EXPECT_EQ(o.status, StepStatus::kFailed);
    EXPECT_EQ(o.failure, c.message);
    EXPECT_EQ(events(), std::vector<std::string>{"console: " + c.message});
    EXPECT_EQ(text("ResultsBox"), results);
    EXPECT_EQ(state().grandmean, grandmean);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
    EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  }
}

}  // namespace
}  // namespace morvane::test

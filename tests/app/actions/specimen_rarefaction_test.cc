// SPDX-License-Identifier: GPL-3.0-or-later
// The rarefaction of each group's specimens ("rarefy-specimens") run
// through the session: the report and figure 5's curves at the sizes asked,
// the draws asked for and reported, a seeded run, and what it refuses.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "platform/text.h"

namespace morvane::test {
namespace {

// gorf, gorm and panf: 30, 29 and 26 specimens (as the group list shows
// them); the common size is panf's 26.
constexpr int kGroupSizes[] = {30, 29, 26};

class SpecimenRarefactionTest : public AppTest {
 protected:
  StepOutcome rarefy(int draws, std::vector<int> sizes) {
    return session_.run(
        RarefySpecimensRequest{ComparedMetric::kProcrustesVariance, draws, std::move(sizes)});
  }
};

TEST_F(SpecimenRarefactionTest, EachGroupHasACurveAtTheSizesAsked) {
  struct Case {
    const char* label;
    int draws;
    std::vector<int> asked;
    // Per group, the sizes drawn: every size from 3 to the group's own
    // unless asked; those asked sorted, each once.
    std::vector<std::vector<int>> drawn;
  };
  const auto upTo = [](int n) {
    std::vector<int> sizes;
    for (int m = 3; m <= n; ++m) sizes.push_back(m);
    return sizes;
  };
  const std::vector<Case> cases = {
      {"every size", 40, {}, {upTo(30), upTo(29), upTo(26)}},
      {"the sizes asked", 57, {26, 3, 10, 3}, {{3, 10, 26}, {3, 10, 26}, {3, 10, 26}}},
  };
  loadApesWithGrandMean();
  const RowVector grandmean = state().grandmean;
  const std::vector<Matrix> data(state().data.begin(), state().data.end());
  const std::uint64_t mainRevision = ui_.figures().main().revision();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const StepOutcome o = rarefy(c.draws, c.asked);
    ASSERT_EQ(o.status, StepStatus::kRan) << o.failure;
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(o.analysis, Analysis::SpecimenRarefaction);
    EXPECT_EQ(o.rule, ReplicateRule::kDraws);
    EXPECT_EQ(o.replicates, c.draws);

    const std::string report = text("ResultsBox");
    EXPECT_EQ(report.rfind("Specimen rarefaction of disparity: 85 specimens in 3 groups, 8 "
                           "landmarks\nGrand mean: the current grand mean, of all specimens\n",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find(sprintf("\nEach of %i draws takes", {c.draws})), std::string::npos);

    // At the common size the smallest group is drawn whole every time: its
    // mean and both ends of its range are its disparity.
    const auto common = reportRows(report, "Group  Specimens  File");
    ASSERT_EQ(common.size(), 3u);
    EXPECT_NE(report.find("\nAt the common size, 26 specimens (the smallest group's)\n"),
              std::string::npos);
    ASSERT_EQ(common[2].size(), 8u);
    EXPECT_EQ(common[2][4], common[2][3]);
    EXPECT_EQ(common[2][5], common[2][3]);
    EXPECT_EQ(common[2][7], common[2][3]);

    // Figure 5: per group its mean curve, named by its file, and the two ends
    // of its range, at the sizes drawn; then the common size marked.
    const PlotAxes* figure = shownFigure(5);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->title(), "Specimen rarefaction");
    EXPECT_EQ(figure->xLabel(), "Specimens drawn");
    ASSERT_EQ(figure->series().size(), 3u * 3 + 1);
    for (std::size_t g = 0; g < 3; ++g) {
      SCOPED_TRACE(state().fname[g]);
      const std::vector<double> sizes(c.drawn[g].begin(), c.drawn[g].end());
      const Series& mean = figure->series()[3 * g];
      const Series& lower = figure->series()[3 * g + 1];
      const Series& upper = figure->series()[3 * g + 2];
      EXPECT_EQ(mean.label, state().fname[g]);
      EXPECT_EQ(mean.x, sizes);
      EXPECT_EQ(lower.x, sizes);
      EXPECT_EQ(upper.x, sizes);
      // The mean within the range; at the group's own size every draw holds
      // all its specimens, only their order differs, so the draws are equal
      // to the rounding of their sums (1e-12 of the value, far above it).
      for (std::size_t j = 0; j < sizes.size(); ++j) {
        const double rounding = 1e-12 * mean.y[j];
        EXPECT_LE(lower.y[j], mean.y[j] + rounding);
        EXPECT_LE(mean.y[j], upper.y[j] + rounding);
        if (c.drawn[g][j] == kGroupSizes[g]) {
          EXPECT_LE(upper.y[j] - lower.y[j], rounding);
        }
      }
      // The report's table of the group: a line per size.
      const auto table = reportRows(
          report, sprintf("Group %i, %s: %i specimens", {g + 1, state().fname[g], kGroupSizes[g]}));
      ASSERT_EQ(table.size(), sizes.size() + 1);  // the heading "m  Mean  Range" first
      for (std::size_t j = 0; j < sizes.size(); ++j) {
        EXPECT_EQ(table[j + 1][0], std::to_string(c.drawn[g][j]));
      }
    }
    const Series& mark = figure->series().back();
    EXPECT_EQ(mark.label, "common size, n = 26");
    EXPECT_EQ(mark.x, (std::vector<double>{26, 26}));

    EXPECT_EQ(state().grandmean, grandmean);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
    EXPECT_EQ(ui_.figures().main().revision(), mainRevision);
  }
}

// The draws come from the session's random source: a seed repeats the
// report and the curves exactly, and another seed draws other subsets.
TEST_F(SpecimenRarefactionTest, ASeededRunRepeatsExactly) {
  loadApesWithGrandMean();
  struct Run {
    std::string report;
    std::vector<double> firstCurve;
  };
  const auto runWithSeed = [this](std::uint64_t seed) {
    session_.run(SeedRequest{seed});
    EXPECT_EQ(rarefy(40, {3, 10}).status, StepStatus::kRan);
    const PlotAxes* figure = shownFigure(5);
    return Run{text("ResultsBox"), figure ? figure->series()[0].y : std::vector<double>()};
  };
  const Run first = runWithSeed(7);
  const Run again = runWithSeed(7);
  EXPECT_EQ(again.report, first.report);
  EXPECT_EQ(again.firstCurve, first.firstCurve);
  const Run other = runWithSeed(8);
  EXPECT_NE(other.report, first.report);
  EXPECT_NE(other.firstCurve, first.firstCurve);
}

// What the rarefaction cannot draw: the message on the console, no report,
// no figure, and the groups and the grand mean as they were.
TEST_F(SpecimenRarefactionTest, GroupsItCannotDrawFromAreRefusedAndNothingChanges) {
  // The first two gorilla females alone: a group of two specimens of the
  // apes' 8 landmarks.
  std::ifstream gorf(apesFolder() + "gorf.txt");
  std::string line1, line2;
  std::getline(gorf, line1);
  std::getline(gorf, line2);
  write("two.txt", line1 + "\n" + line2 + "\n");
  const std::string what = "The specimen rarefaction of disparity";
  struct Case {
    const char* label;
    bool twoSpecimens;              // two.txt loaded first
    std::vector<std::string> apes;  // ape files loaded
    int draws;
    std::vector<int> sizes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no groups",
       false,
       {},
       40,
       {},
       "The rarefaction of specimens needs loaded groups; none is loaded"},
      {"one group", false, {"gorf.txt"}, 40, {}, what + " needs at least two groups; 1 loaded"},
      {"a group of two specimens",
       true,
       {"gorf.txt"},
       40,
       {},
       what + " needs at least three specimens in every group; group 1 has 2"},
      {"a size beyond a group",
       false,
       {"gorf.txt", "gorm.txt", "panf.txt"},
       40,
       {3, 27},
       what + " cannot draw 27 specimens of group 3, which has 26: sizes run from 2 to a "
              "group's number of specimens"},
      {"too few draws",
       false,
       {"gorf.txt", "gorm.txt"},
       39,
       {},
       "The number of draws must be from 40 to 100000; got 39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    if (c.twoSpecimens) load(dir(), "two.txt");
    for (const std::string& n : c.apes) loadApe(n);
    events();
    const std::string results = text("ResultsBox");
    const RowVector grandmean = state().grandmean;
    const std::vector<Matrix> data(state().data.begin(), state().data.end());

    const StepOutcome o = rarefy(c.draws, c.sizes);
    EXPECT_EQ(o.status, StepStatus::kFailed);
    EXPECT_EQ(o.failure, c.message);
    EXPECT_EQ(events(), std::vector<std::string>{"console: " + c.message});
    EXPECT_EQ(text("ResultsBox"), results);
    EXPECT_EQ(shownFigure(5), nullptr);
    EXPECT_EQ(state().grandmean, grandmean);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
    EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  }
}

}  // namespace
}  // namespace morvane::test

// The morphospace actions through the switchyard: subclade files, the
// nearest-neighbour models, the hierarchical disparity and the rarefaction
// plot, with their bad input.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "disparity/groups.h"
#include "geometry/consensus.h"
#include "geometry/size_standardisation.h"
#include "morphospace/nearest_neighbour.h"
#include "platform/text.h"

namespace morvane::test {
namespace {

// Loaded in this order, so group numbers 1 to 4 in subclade files and in the ResultsBox listing
// are gorf, gorm, panf and panm.
const std::vector<std::string> kApes = {"gorf.txt", "gorm.txt", "panf.txt", "panm.txt"};

// Helpers that load groups and queue the file-dialog answer before the action that asks for a
// file, so each action runs without a user choosing anything.
class MorphospaceTest : public AppTest {
 protected:
  // Draining events and written texts afterwards means later expectations see only what the action
  // under test said or wrote.
  void loadApes() {
    for (const std::string& n : kApes) loadApe(n);
    events();
    ui_.takeWrittenTexts();
  }
  // Events are left undrained, so a test can check the console message that a bad file produces.
  void loadSubclades(const std::string& bytes) {
    write("sc.txt", bytes);
    ui_.queueAnswer(FileChoice{dir(), "sc.txt"});
    session_.action("LoadSubClade");
  }
  // Unlike loadSubclades, this discards whatever loading the targets said.
  void answerTargets(const std::string& bytes) {
    write("targets.txt", bytes);
    ui_.queueAnswer(FileChoice{dir(), "targets.txt"});
    session_.action("LoadTargets");
    events();
  }
};

// The file is the count, then one name per subclade, then "group subclade" lines, so groups 1 and
// 2 go to Gorilla and groups 3 and 4 go to Pan.
TEST_F(MorphospaceTest, ASubcladeFileIsListedAndPartitionsTheGroups) {
  loadApes();
  loadSubclades("2\nGorilla\nPan\n1 1\n2 1\n3 2\n4 2\n");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().SCcount, 2);
  EXPECT_EQ(state().SubCladeMember, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(text("ResultsBox"),
            "SubClade File sc.txt Loaded, 2 subclades\n\nSubclade Gorilla\n has members\n"
            "1 gorf.txt\n2 gorm.txt\n\nSubclade Pan\n has members\n3 panf.txt\n4 panm.txt");
  const std::string report = resultsAfter("CalcHD");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(report.rfind("Hierarchial Disparity has been calculated\nTotal Morphological "
                         "Disparity ", 0),
            0u)
      << report;
  EXPECT_NE(report.find("\n\nSubclade Gorilla\nPD="), std::string::npos) << report;

  // The bootstrap reports the same observed values, with 100 * 1^2 sets.
  const std::string boot = resultsAfter("BootCalcHD");
  EXPECT_TRUE(events().empty());
  EXPECT_NE(boot.find("A total of 100 bootstrap sets were used"), std::string::npos) << boot;
  // Cuts the "Total Morphological Disparity <value>" line out of the plain report, up to its
  // newline, so the bootstrap report can be checked for the same observed value.
  const std::size_t total = report.find("Total Morphological Disparity ");
  const std::string observed = report.substr(total, report.find('\n', total) - total);
  EXPECT_NE(boot.find(observed + " 95p Range "), std::string::npos) << boot;
  // With two replicates the count becomes 100 * 2^2 = 400.
  ui_.setValue("BootBox", 2);
  EXPECT_NE(resultsAfter("BootCalcHD").find("A total of 400 bootstrap sets"), std::string::npos);
}

TEST_F(MorphospaceTest, LoadingSubcladesKeepsWhatTheFileSetBeforeAFault) {
  loadApes();
  // A valid one-subclade file is loaded first, so each fault below can be checked against what it
  // left in place.
  loadSubclades("1\nAll\n1 1\n2 1\n3 1\n4 1\n");
  events();
  const std::string listing = text("ResultsBox");

  // Cancelled: nothing happens.
  ui_.queueAnswer(std::nullopt);
  session_.action("LoadSubClade");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(text("ResultsBox"), listing);

  // A file that cannot be opened.
  ui_.queueAnswer(FileChoice{dir(), "missing.txt"});
  session_.action("LoadSubClade");
  // An unopenable file is reported in a message box, not the console, and the subclade count from
  // the first file stays at 1.
  EXPECT_EQ(events(), std::vector<std::string>{"msgbox: Error on File Opening"});
  EXPECT_EQ(state().SCcount, 1);

  // A bad count: nothing is set.
  loadSubclades("x\nA\n");
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: sc.txt line 1: \"x\" is not a number of subclades (a whole "
                          "number from 0)"});
  EXPECT_EQ(state().SCcount, 1);

  // A bad group line: the count, the names and the lines before it are set,
  // later entries of the earlier file stay.
  loadSubclades("2\nA\nB\n1 2\n2 2\nthree\n");
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: sc.txt line 6: \"three\" is not a group's line: two numbers, "
                          "the second the group's subclade number"});
  EXPECT_EQ(state().SCcount, 2);
  EXPECT_EQ(state().SCname[1], "B\n");
  EXPECT_EQ(state().SubCladeMember, (std::vector<int>{2, 2, 1, 1}));
  EXPECT_EQ(text("ResultsBox"), listing);

  // More group lines than groups: the line of the first group that is not
  // loaded, when its subclade is listed.
  loadSubclades("1\nA\n1 1\n2 1\n3 1\n4 1\n5 0\n6 1\n");
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: sc.txt line 8: group 6 is put in subclade 1, but only 4 "
                          "groups are loaded"});
  // Entries are kept for group numbers past the loaded ones, here 5 and 6.
  EXPECT_EQ(state().SubCladeMember.size(), 6u);
}

// Outside the partition's domain: a clear console message and no report.
TEST_F(MorphospaceTest, HierarchicalDisparityNeedsAPartitionOfTheLoadedGroups) {
  loadApes();
  struct Case {
    const char* label;
    std::string file;  // empty: no subclade file
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no subclade file", "",
       "console: Hierarchical disparity needs subclades: load a subclade file first"},
      {"fewer lines than groups", "1\nA\n1 1\n2 1\n3 1\n",
       "console: The subclade file places 3 groups, but 4 are loaded: load a subclade file with "
       "a line for every group"},
      {"a subclade of one group", "2\nA\nB\n1 1\n2 1\n3 1\n4 2\n",
       "console: Subclade 2 has 1 group: a subclade mean needs at least two groups"},
      {"a file of no subclades", "0\n1 1\n2 1\n3 1\n4 1\n",
       "console: The subclade file sc.txt declared no subclades: hierarchical disparity needs "
       "at least one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.file.empty()) {
      // Emptied before each file, so the "fewer lines" case cannot inherit an entry for group 4
      // from the previous case.
      state().SubCladeMember.clear();
      loadSubclades(c.file);
    }
    events();
    ui_.takeWrittenTexts();
    // Both the plain and the bootstrap action must give the same single message.
    for (const std::string action : {"CalcHD", "BootCalcHD"}) {
      SCOPED_TRACE(action);
      session_.action(action);
      EXPECT_EQ(events(), std::vector<std::string>{c.message});
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

TEST_F(MorphospaceTest, TheSizeModelSetsTheGrandMeanOnlyWhenItRuns) {
  loadApes();
  answerTargets("5.5\n5.4\n5.3\n5.2\n");
  const std::vector<double> targets = state().sizetarget;
  // The expected grand mean is built by hand. Each group is size-standardised to its own target,
  // its consensus row is taken, and then the consensus of those four rows is taken.
  Matrix means(4, 17);
  for (int g = 0; g < 4; ++g) {
    means.row(g) = getconsensuspcafull(standardsize(state().data[g], logSizes(state().data[g]),
                                                    targets[g])
                                           .y)
                       .y;
  }
  const RowVector expected = getconsensuspcafull(means).y;
  // Zero replicates are refused with one event, and the grand mean stays at zero.
  ui_.setValue("BootBox", 0);
  session_.action("FooteNNSize");
  EXPECT_EQ(events().size(), 1u);
  EXPECT_TRUE(state().grandmean.isZero());
  // One replicate is enough for the model to run and leave the grand mean.
  ui_.setValue("BootBox", 1);
  session_.action("FooteNNSize");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().grandmean, expected);
  EXPECT_EQ(text("ResultsBox").rfind("Using the Foote (1990) Morphospace model, Size "
                                     "standardized\n\n",
                                     0),
            0u);
  // The grand-mean guard now lets a guarded action run.
  session_.action("BootRMSMean");
  session_.action("BootPartialOne");
  EXPECT_TRUE(events().empty());
  EXPECT_NE(text("ResultsBox").find("Using Size Correction"), std::string::npos);
}

TEST_F(MorphospaceTest, TheModelsReportTheirOptions) {
  loadApes();
  // The two range options are set opposite ways for each model, so each report shows which one was
  // used.
  ui_.setValue("SadlerButton", 1);
  ui_.setValue("GaussianButton", 0);
  const std::string means = resultsAfter("FooteNNModel");
  EXPECT_NE(means.find("\n\nUniform Model Range 95p "), std::string::npos) << means;
  EXPECT_NE(means.find("Used Sadler-style range estimates"), std::string::npos);
  // Group 3 in the box is state().data[2] below, because the box counts from 1.
  ui_.setString("Active1Box", ControlText::text("3"));
  ui_.setValue("GaussianButton", 1);
  ui_.setValue("SadlerButton", 0);
  const std::string within = resultsAfter("FooteNNModelWithin");
  EXPECT_EQ(within.rfind("Using the Foote (1990) Morphospace model, within Group 3\n\n", 0), 0u);
  EXPECT_NE(within.find("Gaussian Model 95p Range"), std::string::npos);
  EXPECT_NE(within.find("Used Normal-Gaussian range estimates"), std::string::npos);
  EXPECT_TRUE(events().empty());
  // The observed mean NN distance is that of the group's aligned specimens.
  const Consensus c = getconsensuspcafull(state().data[2]);
  // The observed value is recomputed from group 3's consensus-aligned specimens and formatted the
  // same way the report formats it.
  EXPECT_NE(within.find(sprintf("Mean Nearest Neighbor Distance: %2.4g",
                                {nndist(c.xpt, c.xpt, true).mean()})),
            std::string::npos);
}

// Runs add up in figure 2 until it is closed; the main plot is untouched,
// and the next action draws in the main window again.
TEST_F(MorphospaceTest, TheRarefactionPlotGoesToFigureTwo) {
  loadApes();
  // A grand mean is computed first so that RarifyOne has one to work from. The main figure's
  // revision is noted so the test can show the plot leaves it alone.
  session_.action("ComputeGrand");
  events();
  const std::uint64_t mainRevision = ui_.figures().main().revision();
  session_.action("RarifyOne");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.figures().currentNumber(), 2);
  EXPECT_EQ(ui_.figures().main().revision(), mainRevision);
  const PlotAxes& figure2 = ui_.figures().all().at(2);
  // 8 landmarks: the leave-one-out stage and stages 2, 3 and 4, each with
  // its mean, then the observed value, the range ends and the range line.
  ASSERT_EQ(figure2.series().size(), 2u + 3 * 2 + 3);
  // Series 0 holds the eight leave-one-out points at x = 1. Series 1 is its mean, drawn with a
  // green square marker.
  EXPECT_EQ(figure2.series()[0].x, std::vector<double>(8, 1.0));
  EXPECT_EQ(figure2.series()[1].marker, 's');
  EXPECT_EQ(figure2.series()[1].color, PlotStyle::parse("g").color);
  // Each stage has a points series and a mean series, so index 6 is the points of stage 4, at x =
  // 4.
  EXPECT_EQ(figure2.series()[6].x, std::vector<double>(8, 4.0));
  // The final series is the range line at x = 0, drawn without a marker.
  EXPECT_EQ(figure2.series().back().x, (std::vector<double>{0, 0}));
  EXPECT_EQ(figure2.series().back().marker, '\0');
  EXPECT_TRUE(figure2.isHeld());
  // Figure 2 is held, so a second run adds its series to the first run's.
  session_.action("RarifyOne");
  EXPECT_EQ(ui_.figures().all().at(2).series().size(), 2 * (2u + 3 * 2 + 3));
  // Switching back to figure 1 leaves figure 2's series in place.
  session_.action("ShowData1");
  EXPECT_EQ(ui_.figures().currentNumber(), 1);
  EXPECT_EQ(ui_.figures().all().at(2).series().size(), 2 * (2u + 3 * 2 + 3));
  ui_.figures().close(2);
  // After figure 2 is closed, the next run starts a fresh figure holding a single run's series.
  session_.action("RarifyOne");
  EXPECT_EQ(ui_.figures().all().at(2).series().size(), 2u + 3 * 2 + 3);
}

// One group, a group of one specimen, a replicate count of 0: a console
// message, no report, nothing drawn, the grand mean as it was.
TEST_F(MorphospaceTest, TheModelsAndOneGroupBootstrapsRefuseWhatTheyCannotMeasure) {
  // one.txt holds one specimen, square.txt holds three, and segment.txt holds three specimens of
  // two landmarks, too few to rarefy.
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  write("square.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 3\n0 0 1.1 0 1 1 0 1 4\n");
  write("segment.txt", "0 0 1 0 2\n0 0 1 0.1 3\n0 0 1.1 0 4\n");
  struct Case {
    const char* label;
    std::vector<std::string> files;
    double bootBox;
    std::vector<std::string> actions;
  };
  // CalcHD takes no replicates, so it is absent from the "no replicates" case.
  const std::vector<Case> cases = {
      {"one group", {"square.txt"}, 1, {"FooteNNModel", "FooteNNSize", "CalcHD", "BootCalcHD"}},
      {"a group of one specimen", {"one.txt", "square.txt"}, 1,
       {"FooteNNModel", "FooteNNModelWithin", "FooteNNSize", "CalcHD", "BootCalcHD", "RarifyOne",
        "BootRMSMean", "BootPartialOne"}},
      {"no replicates", {"square.txt", "square.txt"}, 0,
       {"FooteNNModel", "FooteNNModelWithin", "FooteNNSize", "BootCalcHD", "RarifyOne",
        "BootRMSMean", "BootPartialOne"}},
      {"too few landmarks to rarefy", {"segment.txt"}, 1, {"RarifyOne"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // After Clear, a grand mean of 0.25s and one subclade "All" are planted, so the grand-mean and
    // subclade guards are met and each refusal comes from the case itself. The planted grand mean
    // also shows that nothing overwrote it.
    session_.action("Clear");
    for (const std::string& f : c.files) load(dir(), f);
    state().grandmean = RowVector::Constant(9, 0.25);
    state().grandmeantype = 1;
    state().SCcount = 1;
    state().SCname = {"All\n"};
    state().SubCladeMember = {1, 1};
    ui_.setValue("BootBox", c.bootBox);
    events();
    ui_.takeWrittenTexts();
    const std::uint64_t revision = ui_.figures().main().revision();
    for (const std::string& action : c.actions) {
      SCOPED_TRACE(action);
      session_.action(action);
      const std::vector<std::string> said = events();
      // ASSERT ends this action's checks before said[0] is read when the event count is wrong.
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(state().grandmean, RowVector::Constant(9, 0.25));
      EXPECT_EQ(ui_.figures().main().revision(), revision);
      // Figure 2 must never be created, not merely left empty.
      EXPECT_EQ(ui_.figures().all().count(2), 0u);
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

}  // namespace
}  // namespace morvane::test

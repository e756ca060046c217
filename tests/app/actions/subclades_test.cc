// SPDX-License-Identifier: GPL-3.0-or-later
// The subclade actions through the switchyard ("LoadSubClade", "CalcHD",
// "BootCalcHD"): subclade files and their faults, and the hierarchical
// disparity with the partitions it cannot use.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions/morphospace_fixture.h"

namespace morvane::test {
namespace {

class SubcladesTest : public MorphospaceTest {};

TEST_F(SubcladesTest, ASubcladeFileIsListedAndPartitionsTheGroups) {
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
                         "Disparity ",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("\n\nSubclade Gorilla\nPD="), std::string::npos) << report;

  // The bootstrap reports the same observed values, with 100 * 1^2 sets.
  const std::string boot = resultsAfter("BootCalcHD");
  EXPECT_TRUE(events().empty());
  EXPECT_NE(boot.find("A total of 100 bootstrap sets were used"), std::string::npos) << boot;
  const std::size_t total = report.find("Total Morphological Disparity ");
  const std::string observed = report.substr(total, report.find('\n', total) - total);
  EXPECT_NE(boot.find(observed + " 95p Range "), std::string::npos) << boot;
  ui_.setValue("BootBox", 2);
  EXPECT_NE(resultsAfter("BootCalcHD").find("A total of 400 bootstrap sets"), std::string::npos);
}

TEST_F(SubcladesTest, LoadingSubcladesKeepsWhatTheFileSetBeforeAFault) {
  loadApes();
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
  EXPECT_EQ(state().SubCladeMember.size(), 6u);

  // A line longer than any reader takes: refused before anything is set.
  loadSubclades("1\nA\n1 1\n2 " + std::string(std::size_t{17} << 20, '1') + "\n");
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: sc.txt line 4: expected a line of at most 16 MiB, found a "
                          "longer one"});
  EXPECT_EQ(state().SubCladeMember.size(), 6u);
}

// Outside the partition's domain: a clear console message and no report.
TEST_F(SubcladesTest, HierarchicalDisparityNeedsAPartitionOfTheLoadedGroups) {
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
      state().SubCladeMember.clear();
      loadSubclades(c.file);
    }
    events();
    ui_.takeWrittenTexts();
    for (const std::string action : {"CalcHD", "BootCalcHD"}) {
      SCOPED_TRACE(action);
      session_.action(action);
      EXPECT_EQ(events(), std::vector<std::string>{c.message});
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

// One group, a group of one specimen, a replicate count of 0: a console
// message, no report, nothing drawn, the grand mean as it was.
TEST_F(SubcladesTest, HierarchicalDisparityRefusesWhatItCannotMeasure) {
  expectEachRefused({
      {"one group", {"square.txt"}, 1, {"CalcHD", "BootCalcHD"}},
      {"a group of one specimen", {"one.txt", "square.txt"}, 1, {"CalcHD", "BootCalcHD"}},
      {"no replicates", {"square.txt", "square.txt"}, 0, {"BootCalcHD"}},
  });
}

}  // namespace
}  // namespace morvane::test

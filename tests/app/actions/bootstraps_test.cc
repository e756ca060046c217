// SPDX-License-Identifier: GPL-3.0-or-later
// The bootstraps of the group means through the switchyard
// ("BootMeantoGrandMean", "BootPartialMean", "BootSizeMean",
// "BootSizePartial"): the grand mean they leave, a stored grand mean of
// another width, a seeded session, and groups they cannot measure.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "geometry/consensus.h"

namespace morvane::test {
namespace {

class BootstrapsTest : public AppTest {};

TEST_F(BootstrapsTest, BootstrapsReplaceTheGrandMeanByTheMeanOfTheGroupMeans) {
  loadApesWithGrandMean();
  const std::vector<Matrix> data(state().data.begin(), state().data.begin() + 3);
  Matrix means(3, 17);
  for (int g = 0; g < 3; ++g) means.row(g) = getconsensuspcafull(data[g]).y;
  const RowVector expected = pcaalign(getconsensuspcafull(means).y);
  session_.action("BootMeantoGrandMean");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().grandmean, expected);
  EXPECT_EQ(state().grandmeantype, 1);
  EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.begin() + 3), data);
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  // Run again from the replaced grand mean: the same observed disparity.
  const std::string first = text("ResultsBox");
  session_.action("BootMeantoGrandMean");
  const std::string second = text("ResultsBox");
  EXPECT_EQ(first.substr(0, first.find("The 95")), second.substr(0, second.find("The 95")));
}

// Only a loaded reference (type 3) is read by these actions; any other stored
// grand mean is replaced, whatever its width.
TEST_F(BootstrapsTest, AGrandMeanOfAnotherWidthIsRefusedOnlyWhereItIsRead) {
  loadApesWithGrandMean();
  answerWith("targets.txt", "5.5\n5.25\n5.3\n");
  session_.action("LoadTargets");
  events();
  const RowVector narrow = RowVector::Constant(9, 0.25);
  for (const int type : {1, 2, 3}) {
    for (const std::string action : {"BootMeantoGrandMean", "BootPartialMean", "BootSizeMean",
                                     "BootSizePartial", "SizeMeanstoGrand"}) {
      SCOPED_TRACE(action + " with a grand mean of type " + std::to_string(type));
      state().grandmean = narrow;
      state().grandmeantype = type;
      session_.action(action);
      if (type == 3) {
        EXPECT_EQ(events(), std::vector<std::string>{
                                "console: The grand mean has 9 numbers where the groups have 17: "
                                "compute or load the grand mean again"});
        EXPECT_EQ(state().grandmean, narrow);
      } else {
        EXPECT_TRUE(events().empty());
        EXPECT_EQ(state().grandmean.size(), 17);
      }
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

TEST_F(BootstrapsTest, ASeededSessionRepeatsItsReports) {
  auto run = [](std::uint64_t seed) {
    HeadlessUi ui;
    Random random(seed);
    Session session(ui, random);
    session.start();
    ui.queueAnswer(FileChoice{apesFolder(), "groups.chain"});
    session.action("LoadFileList");
    session.action("ComputeGrand");
    session.action("BootPartialMean");
    std::string out = ui.getString("ResultsBox").first();
    session.action("BootMeantoGrandMean");
    return out + ui.getString("ResultsBox").first();
  };
  const std::string a = run(17);
  EXPECT_NE(a.find("Contributions"), std::string::npos);
  EXPECT_EQ(run(17), a);
  EXPECT_NE(run(18), a);
}

// Outside each bootstrap's domain: a clear message on the console, no report,
// the grand mean and the groups as they were.
TEST_F(BootstrapsTest, TooFewGroupsOrSpecimensEndTheActionCleanly) {
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  write("flat.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 2\n0 0 1.1 0 1 1 0 1 2\n");
  struct Case {
    const char* label;
    std::vector<std::string> files;  // loaded from the test's folder
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases = {
      {"one group",
       {"flat.txt"},
       {"BootMeantoGrandMean", "BootPartialMean", "BootSizeMean", "BootSizePartial"}},
      {"a group of one specimen",
       {"one.txt", "flat.txt"},
       {"BootMeantoGrandMean", "BootPartialMean", "BootSizeMean", "BootSizePartial"}},
      {"all of one size", {"flat.txt", "flat.txt"}, {"BootSizeMean", "BootSizePartial"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    loadWithAGrandMeanSet(c.files);
    expectEachEndsCleanly(c.actions);
  }
}

}  // namespace
}  // namespace morvane::test

// The traditional-length and bending-energy actions through the switchyard,
// with their bad input.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace morvane::test {
namespace {

class TraditionalTest : public AppTest {
 protected:
  // Three ape groups, the grand mean, target sizes and the four-length
  // protocol of the examples.
  void loadApesWithProtocol() {
    // LoadProtocol is guarded by the grand mean, so ComputeGrand must run before it. The three
    // target sizes are one per loaded group. The protocol comes from the examples folder, not the
    // test folder.
    for (const std::string n : {"gorf.txt", "gorm.txt", "panf.txt"}) loadApe(n);
    session_.action("ComputeGrand");
    answer("targets.txt", "5.4\n5.5\n5.3\n");
    session_.action("LoadTargets");
    ui_.queueAnswer(FileChoice{apesFolder(), "lengths.txt"});
    session_.action("LoadProtocol");
    ASSERT_TRUE(events().empty());
    ASSERT_TRUE(state().tradmorphactive);
    // Clears the written texts of the setup so that each test reads only its own results.
    ui_.takeWrittenTexts();
  }
  // Writes the file into the test folder and queues it as the answer to the next file dialog.
  void answer(const std::string& name, const std::string& bytes) {
    write(name, bytes);
    ui_.queueAnswer(FileChoice{dir(), name});
  }
  // Runs the action and returns what it left in ResultsBox.
  std::string resultsAfter(const std::string& action) {
    session_.action(action);
    return text("ResultsBox");
  }
};

TEST_F(TraditionalTest, TheLengthAnalysesReportOnTheLoadedGroups) {
  loadApesWithProtocol();
  // With group 2 active, TradGroup's header names gorm.txt, the second file loaded.
  ui_.setString("Active1Box", ControlText::text("2"));
  EXPECT_EQ(resultsAfter("TradGroup").rfind("For Group 2 from File  gorm.txt \n Using "
                                            "Traditional measures \n-------------------\n",
                                            0),
            0u);
  const std::string compare = resultsAfter("CompareTrad");
  // CompareTrad announces itself on the console. Its table has a row per file and no NaN.
  EXPECT_EQ(events(), std::vector<std::string>{"console: Starting Compare Trad"});
  EXPECT_NE(compare.find("PW/Trad\n\n        gorf.txt:\t\t"), std::string::npos) << compare;
  EXPECT_NE(compare.find("\n        panf.txt:\t\t"), std::string::npos) << compare;
  EXPECT_EQ(compare.find("NaN"), std::string::npos) << compare;
  EXPECT_NE(resultsAfter("BootTradMean").find("The Foote Disparity, was"), std::string::npos);
  EXPECT_NE(resultsAfter("BootSizeMeanTrad").find("over the  100 bootstraps"), std::string::npos);
  EXPECT_NE(resultsAfter("BootDualSizeTrad").find("In Dual standardization Process"),
            std::string::npos);
  // The three bootstraps raise no events, and the pointer is back to the arrow afterwards.
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
}

// Groups 4 and 5 are loaded after the protocol, so they have no lengths. TradGroup names the
// active group. BootTradMean names the first group without lengths, 4, even while 5 is active.
// Each refusal writes nothing and adds no lengths.
TEST_F(TraditionalTest, AGroupLoadedAfterTheProtocolHasNoLengths) {
  loadApesWithProtocol();
  loadApe("panm.txt");
  loadApe("pongof.txt");
  events();
  // Copy of the state before the refused actions, to show that the length data does not grow.
  const AnalysisState before = state();
  // TradGroup names the active group, BootTradMean the first of all the
  // groups without lengths.
  const struct {
    const char* action;
    const char* active;
    int named;
  } cases[] = {{"TradGroup", "4", 4}, {"TradGroup", "5", 5}, {"BootTradMean", "5", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " with group " + c.active + " active");
    ui_.setString("Active1Box", ControlText::text(c.active));
    ui_.takeWrittenTexts();
    session_.action(c.action);
    EXPECT_EQ(events(), std::vector<std::string>{
                            "console: Group " + std::to_string(c.named) +
                            " was loaded after the length protocol and has no lengths: load the "
                            "protocol again"});
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
    EXPECT_EQ(state().traddata.size(), before.traddata.size());
  }
  // The load made the grand mean invalid: CompareTrad has no reference.
  session_.action("CompareTrad");
  // Loading the two groups cleared the grand mean, so CompareTrad stops at its grand mean guard.
  EXPECT_EQ(events(), std::vector<std::string>{
                          "msgbox: Cannot Do this calculation until a GrandMean is calculated"});
}

// SaveAllSizeTrad asks for a file per group in turn. gorf.txt gets first.txt, gorm.txt's dialog is
// cancelled, and panf.txt's file lies in a folder that does not exist. Only panf.txt's failure is
// reported, on the console, so the cancel says nothing.
TEST_F(TraditionalTest, EveryGroupIsOfferedForSavingInTurn) {
  loadApesWithProtocol();
  // An empty first.txt is written first, which the action then fills.
  answer("first.txt", "");
  ui_.queueAnswer(std::nullopt);
  ui_.queueAnswer(FileChoice{dir() + "no-such-folder/", "x.txt"});
  session_.action("SaveAllSizeTrad");
  const std::vector<std::string> said = events();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("console: ", 0), 0u);
  EXPECT_NE(said[0].find("the lengths of panf.txt were not saved"), std::string::npos) << said[0];
  // gorf: 30 specimens, 4 lengths and the size exp(5.4) = 221.406 on every line.
  const std::string saved = read("first.txt");
  // Splits the saved file at each newline. Text after the last newline would be dropped.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = saved.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(saved.substr(start, end - start));
  }
  // One line per specimen of gorf.txt, which has 30.
  ASSERT_EQ(lines.size(), 30u);
  for (const std::string& line : lines) {
    // Every line ends in the ten characters " 221.406  ", which is exp(5.4) from the first target
    // size, and holds six spaces in all.
    EXPECT_EQ(line.size() - line.rfind(" 221.406  "), 10u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 6) << line;
  }
  // dir() ends in a separator, so parent_path() drops only that separator. The working directory
  // must be the test folder, not the missing folder of the last answer.
  EXPECT_EQ(fs::current_path(), fs::path(dir()).parent_path());
}

TEST_F(TraditionalTest, TheBendingEnergyOfTwoGroupMeans) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  ui_.setString("Active1Box", ControlText::text("1"));
  ui_.setString("Active2Box", ControlText::text("2"));
  // BendingEnergy's report opens with both groups' files and the distance between their means.
  const std::string once = resultsAfter("BendingEnergy");
  EXPECT_EQ(once.rfind("For Group 1 from File  gorf.txt \n and Group 2 from File gorm.txt \n "
                       "-------------------\n \n The distance between the two group means was ",
                       0),
            0u)
      << once;
  const std::string boot = resultsAfter("BootBending");
  EXPECT_TRUE(events().empty());
  // The observed lines are the same; the ranges come after each.
  const std::size_t d = once.find("The distance");
  EXPECT_NE(boot.find(once.substr(d, once.find('\n', d) - d) +
                      "\n The 95 percent range of bootstrap distances was "),
            std::string::npos)
      << boot;
  EXPECT_NE(boot.find("\n The 95 percent range of bootstrap bending energy/distance was "),
            std::string::npos);
  // One group against itself is refused.
  ui_.setString("Active2Box", ControlText::text("1"));
  ui_.takeWrittenTexts();
  for (const std::string action : {"BendingEnergy", "BootBending"}) {
    session_.action(action);
    EXPECT_EQ(events(), std::vector<std::string>{
                            "console: Active1Box and Active2Box both hold group 1: the bending "
                            "energy compares the means of two different groups"});
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
  }
}

// A triangle has no partial warp: the PW based trace is that of the uniform
// scores, and the bending energy between two means of triangles is 0.
TEST_F(TraditionalTest, ThreeLandmarksHaveUniformScoresAndNoBendingEnergy) {
  // Each row holds three x,y landmark pairs and a seventh value, so each group is made of
  // triangles.
  loadTable("a.txt", rows({{0, 0, 1, 0, 0.5, 0.9, 10},
                           {0, 0, 1.1, 0, 0.5, 1.0, 12},
                           {0, 0.1, 1, 0, 0.6, 0.9, 11},
                           {0, 0, 0.9, 0.1, 0.4, 0.8, 13},
                           {0.1, 0, 1, 0, 0.5, 0.95, 9}}));
  loadTable("b.txt", rows({{0, 0, 1, 0, 0.2, 0.6, 20},
                           {0, 0, 1.2, 0, 0.3, 0.6, 22},
                           {0, 0.1, 1, 0, 0.25, 0.7, 21},
                           {0, 0, 1.1, 0.1, 0.2, 0.5, 23},
                           {0.05, 0, 1, 0, 0.3, 0.65, 19}}));
  session_.action("ComputeGrand");
  // Two target sizes, one for each of the two groups.
  answer("targets.txt", "2.4\n3.0\n");
  session_.action("LoadTargets");
  answer("protocol.txt", "0 1 2\n0 2 3\n0 1 3\n");
  session_.action("LoadProtocol");
  events();
  // CompareTrad still reports both files without NaN, although triangles have no partial warps.
  const std::string compare = resultsAfter("CompareTrad");
  EXPECT_EQ(events(), std::vector<std::string>{"console: Starting Compare Trad"});
  EXPECT_NE(compare.find("\n           a.txt:\t\t"), std::string::npos) << compare;
  EXPECT_NE(compare.find("\n           b.txt:\t\t"), std::string::npos) << compare;
  EXPECT_EQ(compare.find("NaN"), std::string::npos) << compare;

  ui_.setString("Active1Box", ControlText::text("1"));
  ui_.setString("Active2Box", ControlText::text("2"));
  // The bending energy and the energy per unit distance both print as 0, padded to the report's
  // width.
  const std::string once = resultsAfter("BendingEnergy");
  EXPECT_NE(once.find("The bending energy from 1st mean to 2nd mean is    0\n"), std::string::npos)
      << once;
  EXPECT_NE(once.find("per unit distance from 1st mean to 2nd mean is     0"), std::string::npos)
      << once;
  // Every bootstrap replicate also gives 0, so both ranges are 0 to 0.
  const std::string boot = resultsAfter("BootBending");
  EXPECT_NE(boot.find("The 95 percent range of bootstrap bending energies was     0 to     0"),
            std::string::npos)
      << boot;
  EXPECT_NE(boot.find("bending energy/distance was     0 to     0"), std::string::npos) << boot;
  EXPECT_TRUE(events().empty());
}

// Outside each analysis's domain: a console message, no report.
TEST_F(TraditionalTest, TooFewGroupsOrSpecimensEndTheActionCleanly) {
  // one.txt holds a single specimen and square.txt three, each with four landmarks and a ninth
  // value.
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  write("square.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 3\n0 0 1.1 0 1 1 0 1 4\n");
  struct Case {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> actions;
  };
  // With one group, the three length bootstraps stop. With a one-specimen group, every length and
  // bending action stops.
  const std::vector<Case> cases = {
      {"one group", {"square.txt"},
       {"BootTradMean", "BootSizeMeanTrad", "BootDualSizeTrad"}},
      {"a group of one specimen", {"one.txt", "square.txt"},
       {"TradGroup", "CompareTrad", "SaveAllSizeTrad", "BootTradMean", "BootSizeMeanTrad",
        "BootDualSizeTrad", "BendingEnergy", "BootBending"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    for (const std::string& f : c.files) load(dir(), f);
    // After ComputeGrandGroup the state is filled in directly, so every guard passes and only each
    // analysis's own domain check can stop the action. The grand mean is a unit square whose ninth
    // entry stays 0.25, the kind is 1, targets and lengths are set, and each group gets three
    // lengths of 1 per specimen.
    session_.action("ComputeGrandGroup");
    state().grandmean = RowVector::Constant(9, 0.25);
    state().grandmean.head(8) << -0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5;
    state().grandmeantype = 1;
    state().targetactive = true;
    state().tlengths = rows({{1, 1, 2}, {2, 2, 3}});
    state().tradmorphactive = true;
    state().traddata.clear();
    for (const Matrix& g : state().groups()) {
      state().traddata.push_back(Matrix::Constant(g.rows(), 3, 1.0));
    }
    // Active2Box names the last group loaded, 2 in the second case, so the bending actions compare
    // two different groups.
    ui_.setString("Active2Box", ControlText::text(std::to_string(c.files.size())));
    events();
    ui_.takeWrittenTexts();
    for (const std::string& action : c.actions) {
      SCOPED_TRACE(action);
      session_.action(action);
      std::vector<std::string> said = events();
      // CompareTrad may first announce itself. That line is dropped, so exactly one console
      // message is left to check.
      if (action == "CompareTrad" && !said.empty() && said[0] == "console: Starting Compare Trad") {
        said.erase(said.begin());
      }
      // Each action ends with one console message, nothing written and the arrow pointer.
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

}  // namespace
}  // namespace morvane::test

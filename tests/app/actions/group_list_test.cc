// SPDX-License-Identifier: GPL-3.0-or-later
// The group list ("ListLoad"), the stepping of the active groups and the
// shape display of one group ("ShowData1", "ShowData2").
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "display/plot.h"

namespace morvane::test {
namespace {

// Three small groups: 3 specimens of 4 landmarks, 2 of 2, and 4 of 10 under a
// name longer than the 20 places of the list.
class GroupListTest : public AppTest {
 protected:
  // a.txt has 9 columns, so 4 landmarks; bb.txt has 5, so 2; wide has 21, so 10. Its formula only
  // needs values that differ from cell to cell.
  void SetUp() override {
    AppTest::SetUp();
    loadTable("a.txt", rows({{0, 0, 1, 0, 1, 1, 0, 1, 2},
                             {0, 0, 2, 0, 2, 2, 0, 2, 4},
                             {1, 1, 2, 1, 2, 2, 1, 2, 2}}));
    loadTable("bb.txt", rows({{0, 0, 3, 4, 5}, {1, 1, 4, 5, 5}}));
    Matrix wide(4, 21);
    for (Eigen::Index i = 0; i < wide.rows(); ++i) {
      for (Eigen::Index j = 0; j < wide.cols(); ++j) wide(i, j) = (i + 1) * (j % 7) + j * j;
    }
    loadTable("a_rather_long_file_name.txt", wide);
    ASSERT_EQ(state().count, 3);
    // Drains the load events and the record of written boxes, so that each test sees only what its
    // own actions did.
    events();
    ui_.takeWrittenTexts();
  }
};

TEST_F(GroupListTest, ListsEveryGroupWithTheGrandMeanStatus) {
  // "%20s" right-aligns each name in 20 places, "%3.0i" the count in 3, and
  // "%2.0i" the group number in 2 from line 2 on; every line but the last ends
  // in a blank.
  const std::string list = "1- File:                a.txt    3 Specimens \n"
                           " 2- File:               bb.txt    2 Specimens \n"
                           " 3- File: a_rather_long_file_name.txt    4 Specimens";
  // Indexed by grandmeantype: 0 none, 1 all specimens, 2 group means, 3 user loaded.
  const std::vector<std::string> status = {
      "\n\nNo grand mean currently active", "\n\nGrand Mean of all specimens",
      "\n\nGrand Mean from all group means", "\n\nUser loaded Grand Mean"};
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    state().grandmeantype = type;
    session_.action("ListLoad");
    EXPECT_EQ(text("ResultsBox"), list + status[type]);
  }
  // The status follows the kind alone, not whether the grand mean is valid.
  EXPECT_FALSE(state().hasGrandMean());
  EXPECT_TRUE(events().empty());
  // ListLoad writes the results box and no other control.
  EXPECT_EQ(ui_.takeWrittenTexts(), std::vector<std::string>{"ResultsBox"});
}

TEST_F(GroupListTest, TargetSizesEndTheirLines) {
  state().sizetarget = {5.4321, 0.0, 12.3456789};
  session_.action("ListLoad");
  EXPECT_EQ(text("ResultsBox"),
            "1- File:                a.txt    3 Specimens 5.4321 =SizeT \n"
            " 2- File:               bb.txt    2 Specimens \n"
            " 3- File: a_rather_long_file_name.txt    4 Specimens 12.3457 =SizeT"
            "\n\nNo grand mean currently active");
}

// Clear keeps the grand mean's kind, so the empty list still reports group means; "init" resets
// the kind to 0.
TEST_F(GroupListTest, EmptyListAfterClearKeepsTheStatus) {
  state().grandmeantype = 2;
  session_.action("Clear");
  session_.action("ListLoad");
  EXPECT_EQ(text("ResultsBox"), "No files loaded\n\nGrand Mean from all group means");
  session_.action("init");
  session_.action("ListLoad");
  EXPECT_EQ(text("ResultsBox"), "No files loaded\n\nNo grand mean currently active");
}

// A number of two digits fills the "%2.0i" field, so group 10 has no leading blank while groups 2
// to 9 have one.
TEST_F(GroupListTest, TenGroupsNumberInTwoPlaces) {
  session_.action("Clear");
  write("ten.chain",
        "bb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\n");
  ui_.queueAnswer(FileChoice{dir(), "ten.chain"});
  session_.action("LoadFileList");
  EXPECT_EQ(state().count, 10);
  std::string expected = "1- File:               bb.txt    2 Specimens";
  for (const char* n : {" 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"}) {
    expected += std::string(" \n") + n + "- File:               bb.txt    2 Specimens";
  }
  EXPECT_EQ(text("ResultsBox"), expected + "\n\nNo grand mean currently active");
}

// One step: the action, the text in its number box, the number it should leave there, and the
// group whose description should follow.
struct StepCase {
  std::string action;
  std::string start;   // the number box before
  std::string number;  // the number box after
  int group;           // the group described, 1-based
};

// Up adds one and Down subtracts one, clamped to 1 through count (3). A start outside that range
// lands on the nearest end: 7 Up gives 3, -4 Up gives 1, 0 Down gives 1, 9 Down gives 3.
TEST_F(GroupListTest, SteppingDescribesTheChosenGroup) {
  // "File: %s \n  %3.0f Specimens  \n  %3.0f Landmarks", landmarks = (columns - 1) / 2.
  const std::vector<std::string> description = {
      "File: a.txt \n    3 Specimens  \n    4 Landmarks",
      "File: bb.txt \n    2 Specimens  \n    2 Landmarks",
      "File: a_rather_long_file_name.txt \n    4 Specimens  \n   10 Landmarks"};
  const std::vector<StepCase> cases = {
      {"Active1Up", "1", "2", 2},   {"Active1Up", "2", "3", 3},   {"Active1Up", "3", "3", 3},
      {"Active1Up", "7", "3", 3},   {"Active1Up", "-4", "1", 1},  {"Active1Down", "3", "2", 2},
      {"Active1Down", "1", "1", 1}, {"Active1Down", "0", "1", 1}, {"Active1Down", "9", "3", 3},
      {"Active2Up", "1", "2", 2},   {"Active2Up", "3", "3", 3},   {"Active2Down", "2", "1", 1},
      {"Active2Down", "1", "1", 1}, {"Active2Down", "5", "3", 3},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.action + " from " + c.start);
    // The prefix picks the box pair to step; the other pair is set to known text so the test can
    // show it is left alone.
    const bool first = c.action.rfind("Active1", 0) == 0;
    const std::string box = first ? "Active1Box" : "Active2Box";
    const std::string name = first ? "NameBox1" : "NameBox2";
    const std::string otherBox = first ? "Active2Box" : "Active1Box";
    const std::string otherName = first ? "NameBox2" : "NameBox1";
    ui_.setString(box, ControlText::text(c.start));
    ui_.setString(otherBox, ControlText::text("2"));
    ui_.setString(otherName, ControlText::text("untouched"));
    ui_.takeWrittenTexts();

    session_.action(c.action);
    EXPECT_EQ(text(box), c.number);
    EXPECT_EQ(text(name), description[c.group - 1]);
    EXPECT_EQ(text(otherBox), "2");
    EXPECT_EQ(text(otherName), "untouched");
    // The action must write just the name box and its number box, in either order, so both lists
    // are sorted before comparing.
    std::vector<std::string> written = {name, box};
    std::sort(written.begin(), written.end());
    std::vector<std::string> seen = ui_.takeWrittenTexts();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, written);
    EXPECT_TRUE(events().empty());
  }
}

TEST_F(GroupListTest, SteppingWithoutAWholeNumberOrAGroupDoesNothing) {
  // Each of these texts fails to be a single whole number. Stepping must then write nothing and
  // leave the text as typed.
  const std::vector<std::string> boxes = {"abc", "1.5", "", "1 2", "Inf", "NaN", "2x"};
  const std::vector<std::string> actions = {"Active1Up", "Active1Down", "Active2Up", "Active2Down"};
  auto expectNothing = [&](const std::string& action) {
    session_.action(action);
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
    EXPECT_TRUE(events().empty());
  };
  for (const std::string& box : boxes) {
    for (const std::string& action : actions) {
      SCOPED_TRACE(action + " on \"" + box + "\"");
      ui_.setString("Active1Box", ControlText::text(box));
      ui_.setString("Active2Box", ControlText::text(box));
      ui_.takeWrittenTexts();
      expectNothing(action);
      EXPECT_EQ(text("Active1Box"), box);
      EXPECT_EQ(text("Active2Box"), box);
    }
  }
  // No group loaded, although three are still in memory after "init".
  session_.action("init");
  ui_.setString("Active1Box", ControlText::text("1"));
  ui_.setString("Active2Box", ControlText::text("2"));
  ui_.takeWrittenTexts();
  for (const std::string& action : actions) {
    SCOPED_TRACE(action + " with no group");
    expectNothing(action);
  }
}

TEST_F(GroupListTest, ShowDataDrawsTheActiveGroupsOverThePlot) {
  const std::size_t before = axes().series().size();
  ui_.setString("Active1Box", ControlText::text("2"));
  ui_.setString("Active2Box", ControlText::text("3"));
  ui_.takeWrittenTexts();
  session_.action("ShowData1");
  session_.action("ShowData2");
  // Each ShowData adds one series over what is already drawn and does not clear the plot.
  ASSERT_EQ(axes().series().size(), before + 2);

  struct Shown {
    int group;
    const char* style;
  };
  // The group from Active1Box is drawn in blue circles, the one from Active2Box in red.
  const Shown shown[] = {{2, "bo"}, {3, "ro"}};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(shown[s].style);
    const Series& series = axes().series()[before + s];
    const Matrix& g = state().data[shown[s].group - 1];
    std::vector<double> x, y;
    for (Eigen::Index i = 0; i < g.rows(); ++i) {
      // The j + 1 < cols test stops before the size column: 9 columns give j = 0, 2, 4, 6, so 4
      // points per specimen.
      for (Eigen::Index j = 0; j + 1 < g.cols(); j += 2) {
        x.push_back(g(i, j));
        y.push_back(g(i, j + 1));
      }
    }
    EXPECT_EQ(series.x, x);
    EXPECT_EQ(series.y, y);
    EXPECT_EQ(series.color, PlotStyle::parse(shown[s].style).color);
    EXPECT_EQ(series.marker, 'o');
    EXPECT_EQ(series.markerSize, 3.0);
  }
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(ui_.takeWrittenTexts().empty());
}

TEST_F(GroupListTest, ShowDataRefusesANumberThatNamesNoLoadedGroup) {
  auto refuses = [&](const std::string& action, const std::string& box, const std::string& n) {
    SCOPED_TRACE(action + " with \"" + n + "\"");
    ui_.setString(box, ControlText::text(n));
    // The pointer is set to Watch first, so the check below shows the refusal restores the arrow.
    ui_.setPointer(Pointer::Watch);
    const std::size_t series = axes().series().size();
    const std::vector<Matrix> data = state().data;
    ui_.takeWrittenTexts();
    session_.action(action);
    const std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
    EXPECT_EQ(axes().series().size(), series);
    EXPECT_EQ(state().data, data);
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
    EXPECT_EQ(text(box), n);
    EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  };
  // Out of range, negative, fractional, non-numeric, empty, two numbers and NaN must all be
  // refused.
  for (const std::string n : {"0", "4", "-1", "1.5", "abc", "", "1 2", "NaN"}) {
    refuses("ShowData1", "Active1Box", n);
    refuses("ShowData2", "Active2Box", n);
  }
  // After "init" and one new load, group 2 is stale data beyond count.
  session_.action("init");
  // c.txt fills slot 0 and count becomes 1. Slots 1 and 2 still hold the old groups, which
  // ShowData must not draw.
  loadTable("c.txt", rows({{0, 0, 1, 0, 1, 1, 0, 1, 2}, {0, 0, 1, 0, 1, 2, 0, 1, 3}}));
  events();
  ASSERT_EQ(state().count, 1);
  ASSERT_EQ(state().data.size(), 3u);
  refuses("ShowData1", "Active1Box", "2");
  refuses("ShowData2", "Active2Box", "3");
  // After Clear, even group 1 names nothing.
  session_.action("Clear");
  refuses("ShowData1", "Active1Box", "1");
}

}  // namespace
}  // namespace morvane::test

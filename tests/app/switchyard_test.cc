// The switchyard: its cases, the guards, "init", the group list, the stepping
// of the active groups, the shape display of one group and the grand mean.
#include "app/switchyard.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "display/plot.h"
#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "geometry/superimposition.h"

namespace morvane::test {
namespace {

const std::string kFellThrough = "msgbox: Fell through Case statement in Switchyard";
const std::string kNeedsGrandMean =
    "msgbox: Cannot Do this calculation until a GrandMean is calculated";
const std::string kNeedsProtocol =
    "errordlg: Sorry, no traditional length protocol is currently loaded.  Load a set of length "
    "protocols";
const std::string kNeedsTargets =
    "errordlg: Sorry, no target sizes currently loaded.  Please use the File menu to load a set "
    "of target sizes";

Matrix stack(const Matrix& a, const Matrix& b) {
  Matrix out(a.rows() + b.rows(), a.cols());
  out << a, b;
  return out;
}

TEST(Switchyard, CasesInOrder) {
  const std::vector<std::string> expected = {
      "LoadData",         "LoadFileList",       "LoadTargets",      "LoadProtocol",
      "init",             "ListLoad",           "ComputeGrand",     "ComputeGrandGroup",
      "FooteNNModel",     "FooteNNModelWithin", "FooteNNSize",      "LoadSubClade",
      "CalcHD",           "BootCalcHD",         "LoadGrandMean",    "SaveGrandMean",
      "GroupMtoGrandM",   "TradGroup",          "BootMeantoGrandMean", "BootPartialMean",
      "CompareTrad",      "SaveAllSizeTrad",    "BootTradMean",     "SizeMeanstoGrand",
      "BootSizeMean",     "BootSizePartial",    "BootSizeMeanTrad", "BootDualSizeTrad",
      "RarifyOne",        "BootRMSMean",        "BootPartialOne",   "DistanceWGroup",
      "PairDistBet",      "Clear",              "AppendResults",    "SaveResults",
      "SaveAllGroups",    "SaveGroupList",      "BendingEnergy",    "BootBending",
      "ShowData1",        "ShowData2",          "Active1Up",        "Active2Up",
      "Active1Down",      "Active2Down"};
  EXPECT_EQ(MorvaneSwitch::actions(), expected);
}

class SwitchyardTest : public AppTest {};

TEST_F(SwitchyardTest, StartLeavesNothingLoaded) {
  EXPECT_EQ(state().count, 0);
  EXPECT_EQ(state().grandmeantype, 0);
  EXPECT_FALSE(state().tradmorphactive);
  EXPECT_FALSE(state().hasGrandMean());
  EXPECT_FALSE(axes().isVisible());
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
}

TEST_F(SwitchyardTest, UnknownActionsFallThrough) {
  loadApe("gorf.txt");
  events();
  ui_.takeWrittenTexts();
  for (const std::string action : {"loaddata", "LOADDATA", "Loaddata", "LoadData ", " LoadData",
                                   "Load Data", "", "INIT", "clear", "nosuchaction"}) {
    SCOPED_TRACE("\"" + action + "\"");
    session_.action(action);
    EXPECT_EQ(events(), std::vector<std::string>{kFellThrough});
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
    EXPECT_EQ(state().count, 1);
    EXPECT_EQ(ui_.pendingAnswers(), 0u);
  }
}

// Each guarded action with its guards in the order they are tested: G the
// grand mean, P the length protocol, T the target sizes. In every situation
// where one of its guards fails, the action shows the message of the first
// failing guard and ends with nothing changed.
TEST_F(SwitchyardTest, Guards) {
  struct Guarded {
    std::string action;
    std::string guards;
  };
  const std::vector<Guarded> cases = {
      {"LoadProtocol", "G"},     {"GroupMtoGrandM", "G"},   {"TradGroup", "P"},
      {"BootMeantoGrandMean", "G"}, {"BootPartialMean", "G"}, {"CompareTrad", "P"},
      {"SaveAllSizeTrad", "PT"}, {"BootTradMean", "P"},     {"SizeMeanstoGrand", "GT"},
      {"BootSizeMean", "GT"},    {"BootSizePartial", "GT"}, {"BootSizeMeanTrad", "PT"},
      {"BootDualSizeTrad", "PT"}, {"RarifyOne", "G"},       {"BootPartialOne", "G"},
      {"DistanceWGroup", "G"},
  };
  struct Situation {
    std::string label;
    bool grandMean;
    bool protocol;
  };
  const std::vector<Situation> situations = {
      {"right after start", false, false},
      {"grand mean only", true, false},
      {"protocol only", false, true},
      {"grand mean and protocol", true, true},
  };
  for (const Situation& s : situations) {
    for (const Guarded& c : cases) {
      SCOPED_TRACE(s.label + ": " + c.action);
      state().grandmean = s.grandMean ? RowVector(RowVector::Constant(17, 0.25)) : RowVector();
      state().tradmorphactive = s.protocol;
      std::string expected;
      for (char g : c.guards) {
        if (g == 'G' && !s.grandMean) expected = kNeedsGrandMean;
        if (g == 'P' && !s.protocol) expected = kNeedsProtocol;
        if (g == 'T') expected = kNeedsTargets;  // no target sizes are ever loaded here
        if (!expected.empty()) break;
      }
      if (expected.empty()) continue;  // every guard passes: the action itself would run

      const RowVector grandmean = state().grandmean;
      session_.action(c.action);
      EXPECT_EQ(events(), std::vector<std::string>{expected});
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
      EXPECT_EQ(state().grandmean, grandmean);
      EXPECT_EQ(state().tradmorphactive, s.protocol);
      EXPECT_EQ(state().grandmeantype, 0);
      EXPECT_EQ(ui_.pendingAnswers(), 0u);
    }
  }
}

TEST_F(SwitchyardTest, LoadingAGroupInvalidatesTheGrandMean) {
  loadApe("gorf.txt");
  session_.action("ComputeGrand");
  ASSERT_TRUE(state().hasGrandMean());
  loadApe("gorm.txt");
  EXPECT_FALSE(state().hasGrandMean());
  EXPECT_EQ(state().grandmeantype, 1);  // the kind is kept
  events();
  session_.action("GroupMtoGrandM");
  EXPECT_EQ(events(), std::vector<std::string>{kNeedsGrandMean});
}

TEST_F(SwitchyardTest, InitKeepsTheDataButForgetsTheCount) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  state().tradmorphactive = true;
  const RowVector grandmean = state().grandmean;
  const Matrix gorm = state().data[1];
  axes().axisOn();

  session_.action("init");
  EXPECT_EQ(state().count, 0);
  EXPECT_EQ(state().grandmeantype, 0);
  EXPECT_FALSE(state().tradmorphactive);
  EXPECT_FALSE(axes().isVisible());
  EXPECT_EQ(state().grandmean, grandmean);
  EXPECT_EQ(state().fname, (std::vector<std::string>{"gorf.txt", "gorm.txt"}));
  EXPECT_EQ(state().datam, (std::vector<int>{30, 29}));

  // A new load becomes group 1; the old group 2 stays in memory beyond count.
  loadApe("panf.txt");
  EXPECT_EQ(state().count, 1);
  EXPECT_EQ(state().fname, (std::vector<std::string>{"panf.txt", "gorm.txt"}));
  EXPECT_EQ(state().datam, (std::vector<int>{26, 29}));
  EXPECT_EQ(state().data[1], gorm);
  EXPECT_TRUE(events().empty());
}

// ---- the group list and the active groups -----------------------------------

// Three small groups: 3 specimens of 4 landmarks, 2 of 2, and 4 of 10 under a
// name longer than the 20 places of the list.
class GroupListTest : public AppTest {
 protected:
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
    events();
    ui_.takeWrittenTexts();
  }
};

TEST_F(GroupListTest, ListsEveryGroupWithTheGrandMeanStatus) {
  // "%20s" right-aligns each name in 20 places, "%3.0i" the count in 3, and
  // "%2.0i" the group number in 2 from line 2 on; every line but the last ends
  // in a blank.
  const std::string list =
      "1- File:                a.txt    3 Specimens \n"
      " 2- File:               bb.txt    2 Specimens \n"
      " 3- File: a_rather_long_file_name.txt    4 Specimens";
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

TEST_F(GroupListTest, EmptyListAfterClearKeepsTheStatus) {
  state().grandmeantype = 2;
  session_.action("Clear");
  session_.action("ListLoad");
  EXPECT_EQ(text("ResultsBox"), "No files loaded\n\nGrand Mean from all group means");
  session_.action("init");
  session_.action("ListLoad");
  EXPECT_EQ(text("ResultsBox"), "No files loaded\n\nNo grand mean currently active");
}

TEST_F(GroupListTest, TenGroupsNumberInTwoPlaces) {
  session_.action("Clear");
  write("ten.chain", "bb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\nbb.txt\n");
  ui_.queueAnswer(FileChoice{dir(), "ten.chain"});
  session_.action("LoadFileList");
  EXPECT_EQ(state().count, 10);
  std::string expected = "1- File:               bb.txt    2 Specimens";
  for (const char* n : {" 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"}) {
    expected += std::string(" \n") + n + "- File:               bb.txt    2 Specimens";
  }
  EXPECT_EQ(text("ResultsBox"), expected + "\n\nNo grand mean currently active");
}

struct StepCase {
  std::string action;
  std::string start;     // the number box before
  std::string number;    // the number box after
  int group;             // the group described, 1-based
};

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
    std::vector<std::string> written = {name, box};
    std::sort(written.begin(), written.end());
    std::vector<std::string> seen = ui_.takeWrittenTexts();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, written);
    EXPECT_TRUE(events().empty());
  }
}

TEST_F(GroupListTest, SteppingWithoutAWholeNumberOrAGroupDoesNothing) {
  const std::vector<std::string> boxes = {"abc", "1.5", "", "1 2", "Inf", "NaN", "2x"};
  const std::vector<std::string> actions = {"Active1Up", "Active1Down", "Active2Up",
                                            "Active2Down"};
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
  ASSERT_EQ(axes().series().size(), before + 2);

  struct Shown {
    int group;
    const char* style;
  };
  const Shown shown[] = {{2, "bo"}, {3, "ro"}};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(shown[s].style);
    const Series& series = axes().series()[before + s];
    const Matrix& g = state().data[shown[s].group - 1];
    std::vector<double> x, y;
    for (Eigen::Index i = 0; i < g.rows(); ++i) {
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
  for (const std::string n : {"0", "4", "-1", "1.5", "abc", "", "1 2", "NaN"}) {
    refuses("ShowData1", "Active1Box", n);
    refuses("ShowData2", "Active2Box", n);
  }
  // After "init" and one new load, group 2 is stale data beyond count.
  session_.action("init");
  loadTable("c.txt", rows({{0, 0, 1, 0, 1, 1, 0, 1, 2}, {0, 0, 1, 0, 1, 2, 0, 1, 3}}));
  events();
  ASSERT_EQ(state().count, 1);
  ASSERT_EQ(state().data.size(), 3u);
  refuses("ShowData1", "Active1Box", "2");
  refuses("ShowData2", "Active2Box", "3");
  session_.action("Clear");
  refuses("ShowData1", "Active1Box", "1");
}

// ---- the grand mean -----------------------------------------------------------

struct GrandCase {
  std::string action;
  int type;
  bool fromGroupMeans;
};

TEST_F(SwitchyardTest, GrandMeanAndTheGroupsFittedOntoIt) {
  const std::vector<GrandCase> cases = {{"ComputeGrand", 1, false},
                                        {"ComputeGrandGroup", 2, true}};
  for (const GrandCase& c : cases) {
    SCOPED_TRACE(c.action);
    session_.action("Clear");
    loadApe("gorf.txt");
    loadApe("gorm.txt");
    const std::vector<Matrix> loaded = state().data;
    events();

    session_.action(c.action);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(state().grandmeantype, c.type);

    // Every specimen weighs the same, or every group.
    const Matrix pooled =
        c.fromGroupMeans ? stack(getconsensuspcafull(loaded[0]).y, getconsensuspcafull(loaded[1]).y)
                         : stack(loaded[0], loaded[1]);
    const RowVector expected = pcaalign(getconsensuspcafull(pooled).y);
    const RowVector& gm = state().grandmean;
    expectNear(gm, expected, 1e-12);

    // A consensus row: centred, unit size, trailing 999.
    ASSERT_EQ(gm.size(), 17);
    EXPECT_NEAR(gm(16), 999.0, 1e-9);
    EXPECT_NEAR(centsize(gm)(0), 1.0, 1e-12);
    const auto centre = centpos(gm);
    EXPECT_NEAR(centre(0), 0.0, 1e-12);
    EXPECT_NEAR(centre(1), 0.0, 1e-12);

    // Each group replaced by its full fit; the sizes stay.
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      expectNear(state().data[i], getfullpsup(loaded[i], gm), 1e-12);
      EXPECT_EQ(state().data[i].col(16), loaded[i].col(16));
    }

    // What was averaged in green points, the grand mean in magenta plus signs.
    ASSERT_EQ(axes().series().size(), 2u);
    const Series& fitted = axes().series()[0];
    const Series& mean = axes().series()[1];
    EXPECT_EQ(fitted.color, PlotStyle::parse("g.").color);
    EXPECT_EQ(fitted.marker, '.');
    EXPECT_EQ(fitted.x.size(), static_cast<std::size_t>(pooled.rows() * 8));
    EXPECT_EQ(mean.color, PlotStyle::parse("m+").color);
    EXPECT_EQ(mean.marker, '+');
    ASSERT_EQ(mean.x.size(), 8u);
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(mean.x[j], gm(2 * j));
      EXPECT_EQ(mean.y[j], gm(2 * j + 1));
    }
    EXPECT_EQ(axes().title(), "GrandMean");
  }
}

// Where no grand mean can be made, the action says why on the console and
// changes nothing: not the grand mean, its kind, the groups or the plot.
TEST_F(SwitchyardTest, GrandMeanFailuresChangeNothing) {
  std::string gorfFirstRow;
  {
    std::ifstream in(apesFolder() + "gorf.txt");
    std::getline(in, gorfFirstRow);
  }
  write("one.txt", gorfFirstRow + "\n");
  write("narrow.txt", "0 0 1 0 1 1 0 1 5\n0 0 2 0 2 2 0 2 7\n");

  struct Failure {
    std::string label;
    std::vector<std::string> files;  // "ape:NAME" or a file of the test's folder
    bool thenInit;
    std::vector<std::string> actions;
  };
  const std::vector<Failure> cases = {
      {"no group", {}, false, {"ComputeGrand", "ComputeGrandGroup"}},
      {"groups only beyond count after init", {"ape:gorf.txt", "ape:gorm.txt"}, true,
       {"ComputeGrand", "ComputeGrandGroup"}},
      {"one group for the group means", {"ape:gorf.txt"}, false, {"ComputeGrandGroup"}},
      {"one specimen in all", {"one.txt"}, false, {"ComputeGrand", "ComputeGrandGroup"}},
      {"a group of one specimen", {"ape:gorf.txt", "one.txt"}, false, {"ComputeGrandGroup"}},
      {"groups of different widths", {"ape:gorf.txt", "narrow.txt"}, false,
       {"ComputeGrand", "ComputeGrandGroup"}},
  };
  for (const Failure& c : cases) {
    session_.action("Clear");
    for (const std::string& f : c.files) {
      if (f.rfind("ape:", 0) == 0) {
        loadApe(f.substr(4));
      } else {
        load(dir(), f);
      }
    }
    if (c.thenInit) session_.action("init");
    ASSERT_TRUE(events().empty()) << c.label;
    state().grandmean = RowVector::Constant(17, 0.5);
    state().grandmeantype = 3;
    axes().setTitle("before");
    const std::vector<Matrix> data = state().data;
    const std::size_t series = axes().series().size();

    for (const std::string& action : c.actions) {
      SCOPED_TRACE(c.label + ": " + action);
      session_.action(action);
      const std::vector<std::string> seen = events();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
      EXPECT_EQ(state().grandmean, RowVector(RowVector::Constant(17, 0.5)));
      EXPECT_EQ(state().grandmeantype, 3);
      EXPECT_EQ(state().data, data);
      EXPECT_EQ(axes().series().size(), series);
      EXPECT_EQ(axes().title(), "before");
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

}  // namespace
}  // namespace morvane::test

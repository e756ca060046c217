// SPDX-License-Identifier: GPL-3.0-or-later
// The traditional-length actions through the switchyard: target sizes,
// length protocols and the length analyses, with their bad input.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace morvane::test {
namespace {

// TraditionalTest adds two helpers to AppTest. analysisSeries separates what an action drew from
// the window's guides. loadApesWithProtocol builds the three-group state, with target sizes and a
// length protocol, that the length-analysis tests start from.
class TraditionalTest : public AppTest {
 protected:
  // What the analysis drew, without the window's guides.
  std::vector<Series> analysisSeries() {
    std::vector<Series> out;
    for (const Series& s : axes().series()) {
      // Series with the annotation flag are skipped. In the protocol test below, the grand-mean
      // guide is one of them, so axes().series() holds four series where this returns three.
      if (!s.annotation) out.push_back(s);
    }
    return out;
  }

  // Three ape groups, the grand mean, target sizes and the four-length
  // protocol of the examples.
  void loadApesWithProtocol() {
    // Only three ape files load, so the targets file must hold exactly three lines. A fourth group
    // would make LoadTargets report a mismatch.
    for (const std::string n : {"gorf.txt", "gorm.txt", "panf.txt"}) loadApe(n);
    // The grand mean comes first because LoadProtocol draws its lengths on the grand mean.
    session_.action("ComputeGrand");
    answerWith("targets.txt", "5.4\n5.5\n5.3\n");
    session_.action("LoadTargets");
    // The protocol is read from the shared ape folder, while the targets above come from the
    // test's own folder through answerWith.
    ui_.queueAnswer(FileChoice{apesFolder(), "lengths.txt"});
    session_.action("LoadProtocol");
    // A fatal assertion in a void helper returns only from the helper, so a failure here still
    // lets the calling test run on.
    ASSERT_TRUE(events().empty());
    ASSERT_TRUE(state().tradmorphactive);
    // Clearing the record of written controls lets each test see only what its own actions write.
    ui_.takeWrittenTexts();
  }
};

TEST_F(TraditionalTest, TargetSizesNeedOneLinePerGroup) {
  loadApesWithGrandMean();
  // There is one line per loaded group. The 0 for panf.txt marks a group with no target, which is
  // why the listing below shows no SizeT for it.
  answerWith("targets.txt", "5.5\n5.25\n0\n");
  session_.action("LoadTargets");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(state().targetactive);
  EXPECT_EQ(state().sizetarget, (std::vector<double>{5.5, 5.25, 0}));
  const std::string list = text("ResultsBox");
  // Target sizes are listed with four decimals, so 5.25 shows as 5.2500.
  EXPECT_NE(list.find("gorf.txt   30 Specimens 5.5000 =SizeT"), std::string::npos) << list;
  EXPECT_NE(list.find("gorm.txt   29 Specimens 5.2500 =SizeT"), std::string::npos) << list;
  EXPECT_NE(list.find("panf.txt   26 Specimens\n"), std::string::npos) << list;  // 0: no target

  const std::string mismatch =
      "errordlg: Mismatch in number of target LCS values and number of groups loaded!  Target "
      "sizes not set!";
  // Each bad file is refused: two lines for three groups, four lines, and a single line holding
  // three numbers. Three values on one line do not count as three groups.
  for (const std::string bytes : {"1\n2\n", "1\n2\n3\n4\n", "1 2 3\n"}) {
    SCOPED_TRACE(bytes);
    answerWith("bad.txt", bytes);
    session_.action("LoadTargets");
    EXPECT_EQ(events(), std::vector<std::string>{mismatch});
    // A refused file leaves the earlier targets in place.
    EXPECT_EQ(state().sizetarget, (std::vector<double>{5.5, 5.25, 0}));
    EXPECT_EQ(text("ResultsBox"), list);  // the group list, shown again
  }
  // A cancelled dialog reports nothing, yet ResultsBox, and only it, is written again.
  ui_.queueAnswer(std::nullopt);
  ui_.takeWrittenTexts();
  session_.action("LoadTargets");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.takeWrittenTexts(), std::vector<std::string>{"ResultsBox"});
}

TEST_F(TraditionalTest, AProtocolIsDrawnOnTheGrandMeanAndMeasuresEveryGroup) {
  loadApesWithGrandMean();
  // The last two numbers of each line are landmark numbers, counted from 1. The first line joins
  // landmarks 1 and 5 and the third joins 8 and 4.
  answerWith("protocol.txt", "7 1 5\n0 2 3\n0 8 4\n");
  session_.action("LoadProtocol");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.getString("ResultsBox"),
            ControlText::list({"protocol.txt", "  3 Lengths requested"}));
  const std::vector<Series> lines = analysisSeries();
  ASSERT_EQ(lines.size(), 3u);
  const RowVector& gm = state().grandmean;
  // Landmark k has its x at gm(2k−2) and its y at gm(2k−1), so landmark 5 gives gm(8) and gm(9).
  EXPECT_EQ(lines[0].x, (std::vector<double>{gm(0), gm(8)}));  // landmarks 1 and 5
  EXPECT_EQ(lines[0].y, (std::vector<double>{gm(1), gm(9)}));
  EXPECT_EQ(lines[2].lineStyle, "-");
  // Under them, for the window only, the grand mean as a guide: its 8
  // landmarks, and a title naming the protocol.
  ASSERT_EQ(axes().series().size(), 4u);
  // The guide is the first series, so it is drawn before, and under, the three lengths.
  const Series& guide = axes().series().front();
  EXPECT_TRUE(guide.annotation);
  EXPECT_EQ(guide.role, SeriesRole::kGrandMean);
  EXPECT_EQ(guide.x,
            (std::vector<double>{gm(0), gm(2), gm(4), gm(6), gm(8), gm(10), gm(12), gm(14)}));
  // The protocol's name goes to the axes' labels, and axes().title() stays empty.
  EXPECT_EQ(axes().labels().title, "Length protocol protocol.txt");
  EXPECT_TRUE(axes().title().empty());
  // The guide does not move the limits the analysis' lines give.
  const Limits withGuide = axes().limits(true);
  const Limits without = axes().limits();
  EXPECT_LE(withGuide.xmin, without.xmin);
  EXPECT_GE(withGuide.xmax, without.xmax);
  EXPECT_TRUE(state().tradmorphactive);
  // traddata holds one matrix per group, with a row per specimen: 29 for gorm.txt. The three
  // requested lengths give four columns here.
  ASSERT_EQ(state().traddata.size(), 3u);
  EXPECT_EQ(state().traddata[1].rows(), 29);
  EXPECT_EQ(state().traddata[1].cols(), 4);
}

// All the lengths stay drawn together, and the axes keep their hold state:
// after "LoadFileList" and "FooteNNSize" nothing has turned hold on, after
// "ComputeGrand" the shape display has. The first line is drawn as any plot
// is.
TEST_F(TraditionalTest, EveryLengthOfAProtocolStaysDrawnAndHoldIsKept) {
  // The same sequence runs twice from "init". FooteNNSize leaves hold off and ComputeGrand turns
  // it on, so the protocol is drawn under both states.
  for (const bool grandMeanShown : {false, true}) {
    SCOPED_TRACE(grandMeanShown ? "after ComputeGrand" : "after FooteNNSize");
    session_.action("init");
    ui_.queueAnswer(FileChoice{apesFolder(), "groups.chain"});
    session_.action("LoadFileList");
    session_.action(grandMeanShown ? "ComputeGrand" : "FooteNNSize");
    events();
    // This checks the starting hold state, so that the later check of isHeld shows LoadProtocol
    // kept it rather than set it.
    ASSERT_EQ(axes().isHeld(), grandMeanShown);
    answerWith("protocol.txt", "7 1 5\n0 2 3\n0 8 4\n");
    session_.action("LoadProtocol");
    EXPECT_TRUE(events().empty());
    const std::vector<Series> lines = analysisSeries();
    ASSERT_EQ(lines.size(), 3u);
    const RowVector& gm = state().grandmean;
    EXPECT_EQ(lines[0].x, (std::vector<double>{gm(0), gm(8)}));   // landmarks 1 and 5
    // Landmark 8 is read from gm(14) and landmark 4 from gm(6): the order in the protocol line is
    // kept.
    EXPECT_EQ(lines[2].x, (std::vector<double>{gm(14), gm(6)}));  // landmarks 8 and 4
    EXPECT_EQ(axes().isHeld(), grandMeanShown);
    // Without hold the first line replaced the axes that "init" had hidden.
    EXPECT_EQ(axes().isVisible(), !grandMeanShown);
  }
}

TEST_F(TraditionalTest, AProtocolThatCannotBeUsedChangesNothing) {
  loadApesWithGrandMean();
  const ControlText before = ui_.getString("ResultsBox");
  const std::size_t drawn = axes().series().size();
  struct Case {
    const char* label;
    std::optional<std::string> bytes;  // none: the dialog is cancelled
  };
  // Landmark 9 lies beyond the eight landmarks of the data, landmark 0 falls below the first, and
  // a line of two numbers is one short.
  for (const Case& c : std::vector<Case>{{"landmark beyond the data", "0 1 9\n"},
                                         {"landmark 0", "0 0 2\n"},
                                         {"two numbers a line", "1 2\n"},
                                         {"cancelled", std::nullopt}}) {
    SCOPED_TRACE(c.label);
    if (c.bytes) {
      answerWith("protocol.txt", *c.bytes);
    } else {
      ui_.queueAnswer(std::nullopt);
    }
    session_.action("LoadProtocol");
    const std::vector<std::string> said = events();
    // Each unusable file gives exactly one console message, while a cancelled dialog gives none.
    EXPECT_EQ(said.size(), c.bytes ? 1u : 0u);
    if (!said.empty()) {
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
    }
    // In every case no length data is made, and neither the listing nor the drawing changes.
    EXPECT_FALSE(state().tradmorphactive);
    EXPECT_TRUE(state().traddata.empty());
    EXPECT_EQ(ui_.getString("ResultsBox"), before);
    EXPECT_EQ(axes().series().size(), drawn);
  }
}

TEST_F(TraditionalTest, TheLengthAnalysesReportOnTheLoadedGroups) {
  loadApesWithProtocol();
  ui_.setString("Active1Box", ControlText::text("2"));
  // rfind with position 0 only matches at the start, so this is a prefix test.
  EXPECT_EQ(resultsAfter("TradGroup")
                .rfind("For Group 2 from File  gorm.txt \n Using "
                       "Traditional measures \n-------------------\n",
                       0),
            0u);
  const std::string compare = resultsAfter("CompareTrad");
  // CompareTrad announces itself on the console even when it succeeds, so this is its only
  // expected event.
  EXPECT_EQ(events(), std::vector<std::string>{"console: Starting Compare Trad"});
  EXPECT_NE(compare.find("PW/Trad\n\n        gorf.txt:\t\t"), std::string::npos) << compare;
  EXPECT_NE(compare.find("\n        panf.txt:\t\t"), std::string::npos) << compare;
  EXPECT_EQ(compare.find("NaN"), std::string::npos) << compare;
  EXPECT_NE(resultsAfter("BootTradMean").find("The Foote Disparity, was"), std::string::npos);
  // The report speaks of 100 bootstraps, which is the count taken from BootBox as the fixture
  // leaves it.
  EXPECT_NE(resultsAfter("BootSizeMeanTrad").find("over the  100 bootstraps"), std::string::npos);
  EXPECT_NE(resultsAfter("BootDualSizeTrad").find("In Dual standardization Process"),
            std::string::npos);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
}

TEST_F(TraditionalTest, AGroupLoadedAfterTheProtocolHasNoLengths) {
  loadApesWithProtocol();
  loadApe("panm.txt");
  loadApe("pongof.txt");
  events();
  // The whole state is copied so that traddata can be compared after each refused action.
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
  EXPECT_EQ(events(), std::vector<std::string>{
                          "msgbox: Cannot Do this calculation until a GrandMean is calculated"});
}

TEST_F(TraditionalTest, EveryGroupIsOfferedForSavingInTurn) {
  loadApesWithProtocol();
  // Three dialog answers are queued, one per group in order. gorf.txt is saved to first.txt,
  // gorm.txt is cancelled without a message, and panf.txt points into a missing folder.
  answerWith("first.txt", "");
  ui_.queueAnswer(std::nullopt);
  ui_.queueAnswer(FileChoice{dir() + "no-such-folder/", "x.txt"});
  session_.action("SaveAllSizeTrad");
  const std::vector<std::string> said = events();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("console: ", 0), 0u);
  EXPECT_NE(said[0].find("the lengths of panf.txt were not saved"), std::string::npos) << said[0];
  // gorf: 30 specimens, 4 lengths and the size exp(5.4) = 221.406 on every line.
  const std::string saved = read("first.txt");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The text is split at each '\n', and a final piece with no newline after it is dropped.
  for (std::size_t end; (end = saved.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(saved.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 30u);
  for (const std::string& line : lines) {
    // Each line ends in " 221.406  ", which is 10 characters, so the size is the last value and
    // only two spaces follow it.
    EXPECT_EQ(line.size() - line.rfind(" 221.406  "), 10u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 6) << line;
  }
  // dir() ends in a slash, as the folder joined to it above shows, so parent_path only drops that
  // slash. The working directory must therefore be the test's folder itself, even after the failed
  // save.
  EXPECT_EQ(fs::current_path(), fs::path(dir()).parent_path());
}

// A triangle has no partial warp: the PW based trace is that of the uniform
// scores.
TEST_F(TraditionalTest, ThreeLandmarksCompareByTheUniformScores) {
  loadTriangles();
  session_.action("ComputeGrand");
  // loadTriangles gives two groups, a.txt and b.txt, so the targets file has two lines.
  answerWith("targets.txt", "2.4\n3.0\n");
  session_.action("LoadTargets");
  // Three lengths over the three landmarks: 1–2, 2–3 and 1–3.
  answerWith("protocol.txt", "0 1 2\n0 2 3\n0 1 3\n");
  session_.action("LoadProtocol");
  events();
  const std::string compare = resultsAfter("CompareTrad");
  EXPECT_EQ(events(), std::vector<std::string>{"console: Starting Compare Trad"});
  EXPECT_NE(compare.find("\n           a.txt:\t\t"), std::string::npos) << compare;
  EXPECT_NE(compare.find("\n           b.txt:\t\t"), std::string::npos) << compare;
  EXPECT_EQ(compare.find("NaN"), std::string::npos) << compare;
}

// Outside each analysis's domain: a console message, no report.
TEST_F(TraditionalTest, TooFewGroupsOrSpecimensEndTheActionCleanly) {
  // Each line is one specimen of nine values. one.txt has a single specimen and square.txt has
  // three, differing only in small moves of one coordinate and in the ninth value.
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  write("square.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 3\n0 0 1.1 0 1 1 0 1 4\n");
  struct Case {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases = {
      {"one group", {"square.txt"}, {"BootTradMean", "BootSizeMeanTrad", "BootDualSizeTrad"}},
      {"a group of one specimen",
       {"one.txt", "square.txt"},
       {"TradGroup", "CompareTrad", "SaveAllSizeTrad", "BootTradMean", "BootSizeMeanTrad",
        "BootDualSizeTrad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    for (const std::string& f : c.files) load(dir(), f);
    session_.action("ComputeGrandGroup");
    // The grand mean is set by hand: nine values, the first eight a unit square centred on the
    // origin.
    state().grandmean = RowVector::Constant(9, 0.25);
    state().grandmean.head(8) << -0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5;
    state().grandmeantype = 1;
    state().targetactive = true;
    // The length state is set directly, with two length rows and three columns of ones for every
    // specimen of each group. This way each action reaches its own check of groups and specimens.
    state().tlengths = rows({{1, 1, 2}, {2, 2, 3}});
    state().tradmorphactive = true;
    state().traddata.clear();
    for (const Matrix& g : state().groups()) {
      state().traddata.push_back(Matrix::Constant(g.rows(), 3, 1.0));
    }
    // Active2Box names the last loaded group: 1 in the one-group case and 2 otherwise.
    ui_.setString("Active2Box", ControlText::text(std::to_string(c.files.size())));
    events();
    ui_.takeWrittenTexts();
    for (const std::string& action : c.actions) {
      SCOPED_TRACE(action);
      session_.action(action);
      std::vector<std::string> said = events();
      // CompareTrad's opening announcement is dropped, so every action is held to exactly one
      // refusing message.
      if (action == "CompareTrad" && !said.empty() && said[0] == "console: Starting Compare Trad") {
        said.erase(said.begin());
      }
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

}  // namespace
}  // namespace morvane::test

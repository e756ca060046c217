// The analysis actions through the switchyard: target sizes, length
// protocols, the distance reports and the bootstraps, with their bad input.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "geometry/consensus.h"

namespace morvane::test {
namespace {

// These are the three ape groups that AnalysisTest loads by default.
const std::vector<std::string> kApes = {"gorf.txt", "gorm.txt", "panf.txt"};

class AnalysisTest : public AppTest {
 protected:
  // Loads the named groups and computes their grand mean. The events and written controls this
  // produces are then discarded.
  void loadApes(const std::vector<std::string>& names = kApes) {
    for (const std::string& n : names) loadApe(n);
    session_.action("ComputeGrand");
    events();
    ui_.takeWrittenTexts();
  }
  // Writes the bytes into the test's folder and queues that file as the answer to the next file
  // dialog. Each dialog takes one queued answer.
  void answerWith(const std::string& name, const std::string& bytes) {
    write(name, bytes);
    ui_.queueAnswer(FileChoice{dir(), name});
  }
};

TEST_F(AnalysisTest, TargetSizesNeedOneLinePerGroup) {
  loadApes();
  answerWith("targets.txt", "5.5\n5.25\n0\n");
  session_.action("LoadTargets");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(state().targetactive);
  EXPECT_EQ(state().sizetarget, (std::vector<double>{5.5, 5.25, 0}));
  const std::string list = text("ResultsBox");
  EXPECT_NE(list.find("gorf.txt   30 Specimens 5.5000 =SizeT"), std::string::npos) << list;
  EXPECT_NE(list.find("gorm.txt   29 Specimens 5.2500 =SizeT"), std::string::npos) << list;
  EXPECT_NE(list.find("panf.txt   26 Specimens\n"), std::string::npos) << list;  // 0: no target

  const std::string mismatch =
      "errordlg: Mismatch in number of target LCS values and number of groups loaded!  Target "
      "sizes not set!";
  // Any line count other than three is refused, as is a single line of three numbers, and each
  // refusal leaves the earlier targets and listing as they were.
  for (const std::string bytes : {"1\n2\n", "1\n2\n3\n4\n", "1 2 3\n"}) {
    SCOPED_TRACE(bytes);
    answerWith("bad.txt", bytes);
    session_.action("LoadTargets");
    EXPECT_EQ(events(), std::vector<std::string>{mismatch});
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

TEST_F(AnalysisTest, AProtocolIsDrawnOnTheGrandMeanAndMeasuresEveryGroup) {
  loadApes();
  answerWith("protocol.txt", "7 1 5\n0 2 3\n0 8 4\n");
  session_.action("LoadProtocol");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.getString("ResultsBox"),
            ControlText::list({"protocol.txt", "  3 Lengths requested"}));
  // Here exactly three series are expected, one per line of the protocol.
  ASSERT_EQ(axes().series().size(), 3u);
  const RowVector& gm = state().grandmean;
  // Landmark k is read from gm(2k−2) and gm(2k−1), so landmarks 1 and 5 give gm(0), gm(8) for x
  // and gm(1), gm(9) for y.
  EXPECT_EQ(axes().series()[0].x, (std::vector<double>{gm(0), gm(8)}));  // landmarks 1 and 5
  EXPECT_EQ(axes().series()[0].y, (std::vector<double>{gm(1), gm(9)}));
  EXPECT_EQ(axes().series()[2].lineStyle, "-");
  EXPECT_TRUE(state().tradmorphactive);
  ASSERT_EQ(state().traddata.size(), 3u);
  EXPECT_EQ(state().traddata[1].rows(), 29);
  EXPECT_EQ(state().traddata[1].cols(), 4);
}

// All the lengths stay drawn together, and the axes keep their hold state:
// after "LoadFileList" and "FooteNNSize" nothing has turned hold on, after
// "ComputeGrand" the shape display has. The first line is drawn as any plot
// is.
TEST_F(AnalysisTest, EveryLengthOfAProtocolStaysDrawnAndHoldIsKept) {
  for (const bool grandMeanShown : {false, true}) {
    SCOPED_TRACE(grandMeanShown ? "after ComputeGrand" : "after FooteNNSize");
    session_.action("init");
    ui_.queueAnswer(FileChoice{apesFolder(), "groups.chain"});
    session_.action("LoadFileList");
    session_.action(grandMeanShown ? "ComputeGrand" : "FooteNNSize");
    events();
    ASSERT_EQ(axes().isHeld(), grandMeanShown);
    answerWith("protocol.txt", "7 1 5\n0 2 3\n0 8 4\n");
    session_.action("LoadProtocol");
    EXPECT_TRUE(events().empty());
    ASSERT_EQ(axes().series().size(), 3u);
    const RowVector& gm = state().grandmean;
    EXPECT_EQ(axes().series()[0].x, (std::vector<double>{gm(0), gm(8)}));  // landmarks 1 and 5
    EXPECT_EQ(axes().series()[2].x, (std::vector<double>{gm(14), gm(6)}));  // landmarks 8 and 4
    EXPECT_EQ(axes().isHeld(), grandMeanShown);
    // Without hold the first line replaced the axes that "init" had hidden.
    EXPECT_EQ(axes().isVisible(), !grandMeanShown);
  }
}

TEST_F(AnalysisTest, AProtocolThatCannotBeUsedChangesNothing) {
  loadApes();
  const ControlText before = ui_.getString("ResultsBox");
  const std::size_t drawn = axes().series().size();
  struct Case {
    const char* label;
    std::optional<std::string> bytes;  // none: the dialog is cancelled
  };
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
    // A bad file gives one console message and a cancelled dialog none. In both cases nothing is
    // measured, written or drawn.
    EXPECT_EQ(said.size(), c.bytes ? 1u : 0u);
    if (!said.empty()) {
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
    }
    EXPECT_FALSE(state().tradmorphactive);
    EXPECT_TRUE(state().traddata.empty());
    EXPECT_EQ(ui_.getString("ResultsBox"), before);
    EXPECT_EQ(axes().series().size(), drawn);
  }
}

// A replicate count that is not 100 times a whole number of at least 1 (or
// 100 times its square) ends every bootstrap and simulation before anything
// is drawn, reported or changed.
TEST_F(AnalysisTest, TheReplicateCountIsCheckedFirst) {
  loadApes();
  answerWith("targets.txt", "5.5\n5.25\n5.3\n");
  session_.action("LoadTargets");
  events();
  ui_.takeWrittenTexts();
  // Targets and one subclade holding all three groups are in place, so the replicate count is the
  // only thing left to refuse.
  state().SCcount = 1;
  state().SCname = {"All\n"};
  state().SubCladeMember = {1, 1, 1};
  const RowVector grandmean = state().grandmean;
  const std::uint64_t revision = axes().revision();
  const double inf = std::numeric_limits<double>::infinity();
  // Zero, a fraction, a negative number, NaN, infinity and 2e7 are each refused by every action
  // listed.
  for (const double value : {0.0, 0.5, -2.0, std::nan(""), inf, 2e7}) {
    for (const std::string action :
         {"BootMeantoGrandMean", "BootPartialMean", "BootSizeMean", "BootSizePartial",
          "FooteNNModel", "FooteNNModelWithin", "FooteNNSize", "BootCalcHD", "RarifyOne",
          "BootRMSMean", "BootPartialOne"}) {
      SCOPED_TRACE(action + " with " + std::to_string(value));
      ui_.setValue("BootBox", value);
      session_.action(action);
      const std::vector<std::string> said = events();
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: BootBox holds ", 0), 0u) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(state().grandmean, grandmean);
      EXPECT_EQ(axes().revision(), revision);
      // Besides the results and the axes, no figure 2 may be opened.
      EXPECT_EQ(ui_.figures().all().count(2), 0u);
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

// Outside each analysis's domain: a clear message on the console, no report,
// the grand mean and the groups as they were.
TEST_F(AnalysisTest, TooFewGroupsOrSpecimensEndTheActionCleanly) {
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  // The three specimens share the ninth value 2, where square.txt in the other tests has 2, 3 and
  // 4.
  write("flat.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 2\n0 0 1.1 0 1 1 0 1 2\n");
  struct Case {
    const char* label;
    std::vector<std::string> files;  // loaded from the test's folder
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases = {
      {"one group", {"flat.txt"},
       {"BootMeantoGrandMean", "BootPartialMean", "SizeMeanstoGrand", "BootSizeMean",
        "BootSizePartial"}},
      {"a group of one specimen", {"one.txt", "flat.txt"},
       {"GroupMtoGrandM", "DistanceWGroup", "PairDistBet", "BootMeantoGrandMean",
        "BootPartialMean", "SizeMeanstoGrand", "BootSizeMean", "BootSizePartial"}},
      {"all of one size", {"flat.txt", "flat.txt"},
       {"SizeMeanstoGrand", "BootSizeMean", "BootSizePartial"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    for (const std::string& f : c.files) load(dir(), f);
    // A grand mean and target sizes, set directly: the grand mean actions
    // themselves refuse some of these groups.
    state().grandmean = RowVector::Constant(9, 0.25);
    state().grandmeantype = 1;
    state().targetactive = true;
    events();
    ui_.takeWrittenTexts();
    // The groups are copied so that each action can be shown to leave every group's data as it
    // was.
    const std::vector<Matrix> data(state().data.begin(), state().data.end());
    for (const std::string& action : c.actions) {
      SCOPED_TRACE(action);
      session_.action(action);
      const std::vector<std::string> said = events();
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
      // A refusal message must not print a NaN from a degenerate computation.
      EXPECT_EQ(said[0].find("NaN"), std::string::npos) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(state().grandmean, RowVector::Constant(9, 0.25));
      EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

TEST_F(AnalysisTest, BootstrapsReplaceTheGrandMeanByTheMeanOfTheGroupMeans) {
  loadApes();
  const std::vector<Matrix> data(state().data.begin(), state().data.begin() + 3);
  Matrix means(3, 17);
  // Each group's consensus is a 17-value row. The expected grand mean is the consensus of the
  // three rows, aligned by pcaalign.
  for (int g = 0; g < 3; ++g) means.row(g) = getconsensuspcafull(data[g]).y;
  const RowVector expected = pcaalign(getconsensuspcafull(means).y);
  session_.action("BootMeantoGrandMean");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().grandmean, expected);
  EXPECT_EQ(state().grandmeantype, 1);
  // Only the grand mean is replaced: the first three groups keep their data.
  EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.begin() + 3), data);
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  // Run again from the replaced grand mean: the same observed disparity.
  const std::string first = text("ResultsBox");
  session_.action("BootMeantoGrandMean");
  const std::string second = text("ResultsBox");
  // Only the text before "The 95" is compared. That part holds the observed values, while the
  // bootstrap ranges after it come from random draws.
  EXPECT_EQ(first.substr(0, first.find("The 95")), second.substr(0, second.find("The 95")));
}

// Only a loaded reference (type 3) is read by these actions; any other stored
// grand mean is replaced, whatever its width.
TEST_F(AnalysisTest, AGrandMeanOfAnotherWidthIsRefusedOnlyWhereItIsRead) {
  loadApes();
  answerWith("targets.txt", "5.5\n5.25\n5.3\n");
  session_.action("LoadTargets");
  events();
  const RowVector narrow = RowVector::Constant(9, 0.25);
  // Types 1 and 2 are replaced by a 17-value mean. Only type 3 is kept and refused, with the
  // narrow mean left in place.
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

TEST_F(AnalysisTest, ASeededSessionRepeatsItsReports) {
  // Each run builds its own HeadlessUi, Random and Session, so runs share nothing but the seed and
  // the input files.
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
  // The same seed must give the same text, and seed 18 a different one, so the reports depend on
  // the random draws.
  EXPECT_EQ(run(17), a);
  EXPECT_NE(run(18), a);
}

}  // namespace
}  // namespace morvane::test

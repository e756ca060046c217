// SPDX-License-Identifier: GPL-3.0-or-later
// The switchyard: its cases, the actions it does not know, the guards and
// "init".
#include "app/switchyard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace morvane::test {
namespace {

// These are the exact event texts the fixture's events() returns, each prefixed with the kind of
// dialog or console that showed it.
const std::string kFellThrough = "msgbox: Fell through Case statement in Switchyard";
const std::string kNeedsGrandMean =
    "msgbox: Cannot Do this calculation until a GrandMean is calculated";
const std::string kNeedsProtocol =
    "errordlg: Sorry, no traditional length protocol is currently loaded.  Load a set of length "
    "protocols";
const std::string kNeedsTargets =
    "errordlg: Sorry, no target sizes currently loaded.  Please use the File menu to load a set "
    "of target sizes";

// The switchyard's case names in the order it tests them, including the lower-case "init".
TEST(Switchyard, CasesInOrder) {
  const std::vector<std::string> expected = {"LoadData",
                                             "LoadFileList",
                                             "LoadTargets",
                                             "LoadProtocol",
                                             "init",
                                             "ListLoad",
                                             "ComputeGrand",
                                             "ComputeGrandGroup",
                                             "FooteNNModel",
                                             "FooteNNModelWithin",
                                             "FooteNNSize",
                                             "LoadSubClade",
                                             "CalcHD",
                                             "BootCalcHD",
                                             "LoadGrandMean",
                                             "SaveGrandMean",
                                             "GroupMtoGrandM",
                                             "TradGroup",
                                             "BootMeantoGrandMean",
                                             "BootPartialMean",
                                             "CompareTrad",
                                             "SaveAllSizeTrad",
                                             "BootTradMean",
                                             "SizeMeanstoGrand",
                                             "BootSizeMean",
                                             "BootSizePartial",
                                             "BootSizeMeanTrad",
                                             "BootDualSizeTrad",
                                             "RarifyOne",
                                             "BootRMSMean",
                                             "BootPartialOne",
                                             "DistanceWGroup",
                                             "PairDistBet",
                                             "Clear",
                                             "AppendResults",
                                             "SaveResults",
                                             "SaveAllGroups",
                                             "SaveGroupList",
                                             "BendingEnergy",
                                             "BootBending",
                                             "ShowData1",
                                             "ShowData2",
                                             "Active1Up",
                                             "Active2Up",
                                             "Active1Down",
                                             "Active2Down"};
  EXPECT_EQ(MorvaneSwitch::actions(), expected);
}

class SwitchyardTest : public AppTest {};

// A fresh session has no groups, no grand mean kind, no protocol and no grand mean. Its axes are
// hidden and its pointer is the arrow.
TEST_F(SwitchyardTest, StartLeavesNothingLoaded) {
  EXPECT_EQ(state().count, 0);
  EXPECT_EQ(state().grandmeantype, 0);
  EXPECT_FALSE(state().tradmorphactive);
  EXPECT_FALSE(state().hasGrandMean());
  EXPECT_FALSE(axes().isVisible());
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
}

// One group is loaded first, so a count still at 1 afterwards shows that no unknown action cleared
// or loaded anything. Names must match exactly. A different case, a space at either end, an inner
// space or the empty string each falls through.
TEST_F(SwitchyardTest, UnknownActionsFallThrough) {
  loadApe("gorf.txt");
  events();
  ui_.takeWrittenTexts();
  for (const std::string action : {"loaddata", "LOADDATA", "Loaddata", "LoadData ", " LoadData",
                                   "Load Data", "", "INIT", "clear", "nosuchaction"}) {
    SCOPED_TRACE("\"" + action + "\"");
    session_.action(action);
    // Exactly one message per unknown action, with no results text written and no dialog answer
    // left waiting.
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
    // The guard letters in the order the action tests them.
    std::string guards;
  };
  const std::vector<Guarded> cases = {
      {"LoadProtocol", "G"},        {"GroupMtoGrandM", "G"},   {"TradGroup", "P"},
      {"BootMeantoGrandMean", "G"}, {"BootPartialMean", "G"},  {"CompareTrad", "P"},
      {"SaveAllSizeTrad", "PT"},    {"BootTradMean", "P"},     {"SizeMeanstoGrand", "GT"},
      {"BootSizeMean", "GT"},       {"BootSizePartial", "GT"}, {"BootSizeMeanTrad", "PT"},
      {"BootDualSizeTrad", "PT"},   {"RarifyOne", "G"},        {"BootPartialOne", "G"},
      {"DistanceWGroup", "G"},
  };
  struct Situation {
    std::string label;
    bool grandMean;
    bool protocol;
  };
  // No situation loads target sizes, so a T guard fails whenever it is reached.
  const std::vector<Situation> situations = {
      {"right after start", false, false},
      {"grand mean only", true, false},
      {"protocol only", false, true},
      {"grand mean and protocol", true, true},
  };
  for (const Situation& s : situations) {
    for (const Guarded& c : cases) {
      SCOPED_TRACE(s.label + ": " + c.action);
      // The grand mean and protocol flag are written straight into the state, a 17-entry vector of
      // 0.25 or an empty one, without running any action.
      state().grandmean = s.grandMean ? RowVector(RowVector::Constant(17, 0.25)) : RowVector();
      state().tradmorphactive = s.protocol;
      std::string expected;
      // The first failing guard in order gives the message. For SizeMeanstoGrand ("GT") with the
      // protocol only, G fails first and the grand mean message is expected. With the grand mean
      // only, G passes and T fails, giving the target message.
      for (char g : c.guards) {
        if (g == 'G' && !s.grandMean) expected = kNeedsGrandMean;
        if (g == 'P' && !s.protocol) expected = kNeedsProtocol;
        if (g == 'T') expected = kNeedsTargets;  // no target sizes are ever loaded here
        if (!expected.empty()) break;
      }
      if (expected.empty()) continue;  // every guard passes: the action itself would run

      // Snapshot taken so that the refused action can be shown to leave the grand mean untouched.
      const RowVector grandmean = state().grandmean;
      session_.action(c.action);
      // A refusal shows one message and writes nothing. It restores the arrow pointer, keeps the
      // grand mean, protocol flag and kind, and leaves no answer pending.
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

// Loading a group after ComputeGrand clears the grand mean but keeps its kind at 1. GroupMtoGrandM
// is then refused by its G guard.
TEST_F(SwitchyardTest, LoadingAGroupInvalidatesTheGrandMean) {
  loadApe("gorf.txt");
  session_.action("ComputeGrand");
  ASSERT_TRUE(state().hasGrandMean());
  loadApe("gorm.txt");
  EXPECT_FALSE(state().hasGrandMean());
  EXPECT_EQ(state().grandmeantype, 1);  // the kind is kept
  // Drains the load's events so that only the refusal is compared.
  events();
  session_.action("GroupMtoGrandM");
  EXPECT_EQ(events(), std::vector<std::string>{kNeedsGrandMean});
}

// init zeroes the count, grand mean kind and protocol flag and hides the axes. It keeps the grand
// mean and the per-group file names and specimen counts.
TEST_F(SwitchyardTest, InitKeepsTheDataButForgetsTheCount) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  state().tradmorphactive = true;
  const RowVector grandmean = state().grandmean;
  // Group 2's matrix is copied to show that it survives init and the reload below.
  const Matrix gorm = state().data[1];
  // The axes are turned on so that init hiding them is observable.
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
  // The reload overwrites slot 0, with panf.txt and its 26 specimens. Slot 1 still holds
  // gorm.txt's 29 specimens and identical data, although count is 1.
  EXPECT_EQ(state().count, 1);
  EXPECT_EQ(state().fname, (std::vector<std::string>{"panf.txt", "gorm.txt"}));
  EXPECT_EQ(state().datam, (std::vector<int>{26, 29}));
  EXPECT_EQ(state().data[1], gorm);
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace morvane::test

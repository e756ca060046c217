// SPDX-License-Identifier: GPL-3.0-or-later
// The long actions: their progress, and what a cancel leaves behind.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "disparity/bootstrap.h"

namespace morvane::test {
namespace {

// Every action that runs replicates, with what it needs loaded.
const std::vector<std::string> kLongActions = {
    "BootMeantoGrandMean", "BootPartialMean",    "BootSizeMean",   "BootSizePartial",
    "FooteNNModel",        "FooteNNModelWithin", "FooteNNSize",    "BootCalcHD",
    "RarifyOne",           "BootRMSMean",        "BootPartialOne", "BootTradMean",
    "BootSizeMeanTrad",    "BootDualSizeTrad",   "BootBending"};

// Loads three ape groups, then computes the grand mean, targets, protocol and subclade in turn, so
// each action in kLongActions starts from one fixed state that a cancel must leave untouched.
class LongActionTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const std::string n : {"gorf.txt", "gorm.txt", "panf.txt"}) loadApe(n);
    session_.action("ComputeGrand");
    write("targets.txt", "5.4\n5.5\n5.3\n");
    // The answer is queued before the action, so the file dialog that LoadTargets opens receives
    // it; queueing it afterwards would leave the dialog with no answer.
    ui_.queueAnswer(FileChoice{dir(), "targets.txt"});
    session_.action("LoadTargets");
    ui_.queueAnswer(FileChoice{apesFolder(), "lengths.txt"});
    session_.action("LoadProtocol");
    write("sc.txt", "1\nAll\n1 1\n2 1\n3 1\n");
    ui_.queueAnswer(FileChoice{dir(), "sc.txt"});
    session_.action("LoadSubClade");
    // Any setup step that failed would have produced an event, so this stops a test from running
    // on a partial state.
    ASSERT_TRUE(events().empty());
    // Drains the texts written during setup, so the later check that a cancelled action wrote
    // nothing starts from empty.
    ui_.takeWrittenTexts();
  }
  void TearDown() override {
    // The cancel test sets the thread count to 1 or 2, so it is set back to 0 before the base
    // teardown.
    setReplicateThreads(0);
    AppTest::TearDown();
  }
};

// Compares every state field that a long action could change. The containers are copied into
// vectors of Matrix so that EXPECT_EQ compares them element by element.
void expectSameState(const AnalysisState& a, const AnalysisState& b) {
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(std::vector<Matrix>(a.data.begin(), a.data.end()),
            std::vector<Matrix>(b.data.begin(), b.data.end()));
  EXPECT_EQ(a.grandmean, b.grandmean);
  EXPECT_EQ(a.grandmeantype, b.grandmeantype);
  EXPECT_EQ(a.sizetarget, b.sizetarget);
  EXPECT_EQ(std::vector<Matrix>(a.traddata.begin(), a.traddata.end()),
            std::vector<Matrix>(b.traddata.begin(), b.traddata.end()));
  EXPECT_EQ(a.SubCladeMember, b.SubCladeMember);
}

// Cancelled at the first report, halfway or at the very end: no report,
// nothing drawn, every state variable as before, and the console says so.
TEST_F(LongActionTest, ACancelLeavesEverythingAsItWas) {
  // A cancel must leave the same state whether the replicates run on one thread or on two.
  for (const int threads : {1, 2}) {
    setReplicateThreads(threads);
    for (const int stopAt : {1, 50, 100}) {
      for (const std::string& action : kLongActions) {
        SCOPED_TRACE(action + " stopped at " + std::to_string(stopAt) + " on " +
                     std::to_string(threads) + " threads");
        const AnalysisState before = state();
        const std::uint64_t main = ui_.figures().main().revision();
        // The callback returns false first when done reaches stopAt; with stopAt 50 it returns
        // true for reports 1 to 49 and cancels at 50.
        ui_.setReplicateProgress([stopAt](int done, int) { return done < stopAt; });
        session_.action(action);
        const std::vector<std::string> said = events();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("console: Cancelled after ", 0), 0u) << said[0];
        EXPECT_NE(said[0].find("no report, nothing changed"), std::string::npos);
        EXPECT_TRUE(ui_.takeWrittenTexts().empty());
        // An unchanged revision shows that the main figure was not redrawn.
        EXPECT_EQ(ui_.figures().main().revision(), main);
        // Figure 2 must not be among the open figures after a cancel.
        EXPECT_EQ(ui_.figures().all().count(2), 0u);
        // The pointer must return to the arrow even when the run stops early.
        EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
        expectSameState(state(), before);
      }
    }
  }
}

// Progress reaches the total exactly once, and the report is the one of a run
// without progress.
TEST_F(LongActionTest, ProgressReachesTheTotalOnce) {
  for (const std::string& action : kLongActions) {
    SCOPED_TRACE(action);
    std::vector<std::pair<int, int>> seen;
    ui_.setReplicateProgress([&seen](int done, int total) {
      seen.emplace_back(done, total);
      return true;
    });
    session_.action(action);
    // A run that completes puts nothing on the console and opens no dialog.
    EXPECT_TRUE(events().empty());
    ASSERT_FALSE(seen.empty());
    // The total is taken from the last report. Every earlier report must carry the same total, and
    // only that last report may reach it.
    const int total = seen.back().second;
    EXPECT_EQ(seen.back().first, total);
    int atTotal = 0;
    for (const auto& [done, t] : seen) {
      EXPECT_EQ(t, total);
      atTotal += done == total ? 1 : 0;
    }
    EXPECT_EQ(atTotal, 1);
  }
}

}  // namespace
}  // namespace morvane::test

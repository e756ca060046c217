// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a window session as a session script.
#include "app/session_record.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

TEST(SessionRecord, StepsWithTheirControlsAndDialogsInTheRunnersOrder) {
  SessionRecord r(42);
  SessionRecord::Controls c = SessionRecord::startingControls();
  r.beginStep(c);
  r.dialogAnswered("/data/study/apes/groups.chain");
  r.step("LoadFileList");
  r.endStep(c);
  // The user picks group 3 and 500 replicates; the action itself then moves
  // Active1Box on, which is not the user's doing.
  c.texts["Active1Box"] = "3";
  c.values["BootBox"] = 5;
  r.beginStep(c);
  r.dialogAnswered(std::nullopt);
  r.step("LoadData");
  c.texts["Active1Box"] = "4";
  r.endStep(c);
  r.beginStep(c);
  r.dialogAnswered("/elsewhere/results.txt");
  r.step("SaveResults");
  r.endStep(c);
  r.resultsEdited();
  r.resultsEdited();
  r.beginStep(c);
  r.step("import {} split=_", {"/data/study/more.tps"});
  r.endStep(c);
  r.seedSet(7);
  EXPECT_EQ(r.text("/data/study", "session.morvane"),
            "# A Morvane window session, recorded step by step.\n"
            "# replay: morvane --batch session.morvane --seed 42\n"
            "answer apes/groups.chain\n"
            "LoadFileList\n"
            "set Active1Box 3\n"
            "set BootBox 5\n"
            "answer cancel\n"
            "LoadData\n"
            "answer /elsewhere/results.txt\n"
            "SaveResults\n"
            "# The results box was edited by hand here; edits are not actions and are not "
            "replayed.\n"
            "import more.tps split=_\n"
            "seed 7\n");
}

// A path may hold "{}" itself: the next path goes into the line's next
// place, not into the path written before it.
TEST(SessionRecord, APathHoldingBracesKeepsThemAndTheNextPathItsPlace) {
  SessionRecord r(1);
  const SessionRecord::Controls c = SessionRecord::startingControls();
  r.beginStep(c);
  r.step("import {} classifier={}", {"/data/a{}b.tps", "/data/c.csv"});
  r.endStep(c);
  EXPECT_EQ(r.text("/data", "s.morvane"), "# A Morvane window session, recorded step by step.\n"
                                          "# replay: morvane --batch s.morvane --seed 1\n"
                                          "import a{}b.tps classifier=c.csv\n");
}

TEST(SessionRecord, ASeedSetBeforeAnyStepIsTheRecordsSeed) {
  SessionRecord r(1);
  r.seedSet(99);
  EXPECT_EQ(r.seed(), 99u);
  EXPECT_TRUE(r.empty());
  r.reseeded(5);
  EXPECT_NE(r.text("/x", "s.morvane").find("--seed 99\nseed 5\n"), std::string::npos);
}

}  // namespace
}  // namespace morvane

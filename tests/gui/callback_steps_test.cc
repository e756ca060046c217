// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar after each step says how it ended: a step refused by a
// message box or ended by an error says so, every time, and only a step that
// did its work says "done".
#include <QAction>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

// One step on one loaded ape group, without a grand mean or a length
// protocol.
struct StatusCase {
  const char* name;
  const char* action;   // the switchyard's action the step runs
  const char* active1;  // what Group 1 holds
  // What the status bar says after the words of the step's menu entry.
  const char* outcome;
};

const StatusCase kCases[] = {
    // No length protocol: the guard's error dialog.
    {"RefusedByAnErrorDialog", "TradGroup", "1", ": refused (see the message)"},
    // No grand mean: the guard's message box.
    {"RefusedByAMessageBox", "GroupMtoGrandM", "1", ": refused (see the message)"},
    // A group that is not loaded: an error at the action boundary, named by
    // its first line in the window's words.
    {"EndedByAnError", "ShowData1", "9",
     ": failed: Group 1 holds 9, but only groups 1 to 1 are loaded"},
    {"Done", "ShowData1", "1", ": done"},
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusAfterAStep : public WindowFixture<>,
                         public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusAfterAStep, SaysHowItEnded) {
  const StatusCase& c = GetParam();
  loadGroup("gorf.txt");
  ui_->setString("Active1Box", ControlText::text(c.active1));
  const QString callback = QStringLiteral("MorvaneSwitch('%1')").arg(QLatin1String(c.action));
  auto* entry = qobject_cast<QAction*>(carrier(callback));
  ASSERT_NE(entry, nullptr);
  const QString expected = entry->text().remove(QLatin1Char('&')) + QLatin1String(c.outcome);
  // Every time, not only the first.
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    window()->statusBar()->clearMessage();
    fire(callback);
    EXPECT_EQ(window()->statusBar()->currentMessage().toStdString(), expected.toStdString());
  }
}

INSTANTIATE_TEST_SUITE_P(Window, StatusAfterAStep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                           return std::string(info.param.name);
                         });

using CallbackStep = WindowFixture<>;

// The status bar says what an action did, the title names the data, and a
// console message names the controls by their labels.
TEST_F(CallbackStep, FeedbackInTheWindowsOwnWords) {
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Loaded 6 groups from groups.chain"));
  EXPECT_EQ(window()->windowTitle(),
            QStringLiteral("Morvane - gorf.txt, gorm.txt, panf.txt, 3 more"));
  fire("MorvaneSwitch('ComputeGrand')");
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Grand mean of all specimens computed"));
  ScratchDir dir;
  ui_->queueDialogAnswer(dir.file("results.txt"));
  fire("MorvaneSwitch('SaveResults')");
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Results saved to results.txt"));
  window()->console()->clear();
  ui_->setString("Active1Box", ControlText::text("9"));
  fire("MorvaneSwitch('GroupMtoGrandM')");
  EXPECT_EQ(consoleText(), QStringLiteral("Group 1 holds 9, but only groups 1 to 6 are loaded"));
  EXPECT_TRUE(window()->statusBar()->currentMessage().endsWith(
      QStringLiteral(": failed: Group 1 holds 9, but only groups 1 to 6 are loaded")));
}

// Closing the window and clearing the groups ask first when groups or results
// would be lost; a No keeps everything, and nothing to lose asks nothing.
TEST_F(CallbackStep, QuitAndClearAskBeforeLosingWork) {
  std::vector<QString> asked;
  bool answer = false;
  window()->setConfirm([&](const QString& question) {
    asked.push_back(question);
    return answer;
  });
  ui_->openMainWindow();
  // Nothing loaded, nothing in the results: no question.
  ui_->setString("ResultsBox", ControlText::text(""));
  window()->close();
  EXPECT_TRUE(asked.empty());
  ui_->openMainWindow();

  loadGroup("gorf.txt");
  fire("MorvaneSwitch('Clear')");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Clear all groups?")));
  EXPECT_EQ(state().count, 1);  // No: kept
  window()->close();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Quit Morvane?")));
  EXPECT_TRUE(window()->isVisible());
  answer = true;
  fire("MorvaneSwitch('Clear')");
  EXPECT_EQ(state().count, 0);
}

}  // namespace
}  // namespace morvane::gui::testing

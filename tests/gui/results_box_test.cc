// The results box under the keyboard: Tab moves on without typing into the
// report.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

using Window = WindowFixture<>;

QPlainTextEdit* resultsBox(MainWindow* w) {
  return w->findChild<QPlainTextEdit*>(QStringLiteral("ResultsBox"));
}

struct KeyCase {
  const char* name;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TabInTheResultsBox : public Window, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TabInTheResultsBox, MovesTheFocusOnAndLeavesTheReport) {
  const std::string report = "Disparity\t0.0123\nRange\t0.01\t0.02";
  ui_->setString("ResultsBox", ControlText::text(report));
  QPlainTextEdit* box = resultsBox(window());
  window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  box->setFocus();
  ASSERT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Tab, GetParam().modifiers);
  EXPECT_FALSE(box->hasFocus());
  EXPECT_EQ(box->toPlainText().toStdString(), report);
  EXPECT_EQ(ui_->getString("ResultsBox").rows, std::vector<std::string>{report});
}

INSTANTIATE_TEST_SUITE_P(Window, TabInTheResultsBox,
                         ::testing::Values(KeyCase{"Tab", Qt::NoModifier},
                                           KeyCase{"ShiftTab", Qt::ShiftModifier}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Window, CtrlTabTypesATabInTheResultsBox) {
  ui_->setString("ResultsBox", ControlText::text("Notes"));
  QPlainTextEdit* box = resultsBox(window());
  window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  box->setFocus();
  box->moveCursor(QTextCursor::End);
  QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->toPlainText().toStdString(), "Notes\t");
}

}  // namespace
}  // namespace morvane::gui::testing

// The results box under the keyboard and at the window's default size: Tab
// moves on without typing into the report, and a long report line wraps
// instead of hiding behind a scroll bar, while the saved file keeps it whole.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

// Wrapping is display only: the file saved from the wrapped box is the one
// saved from the same box unwrapped, the long line whole.
TEST_F(Window, ALongReportLineWrapsAtTheDefaultSizeAndIsSavedWhole) {
  std::string line = "Lengths:";
  for (int i = 1; i <= 40; ++i) {
    line += " L" + std::to_string(i) + "=" + std::to_string(100 + i) + ".25";
  }
  line += " /a/folder/path/without/any/spaces/that/runs/on/and/on/long_protocol_file_name.txt";
  ui_->setString("ResultsBox", ControlText::text("Length disparity\n" + line + "\nEnd"));
  QPlainTextEdit* box = resultsBox(window());
  box->appendPlainText(QStringLiteral("a note typed by hand"));  // the box's own lines are saved
  QApplication::processEvents();
  ASSERT_GT(box->fontMetrics().horizontalAdvance(QString::fromStdString(line)),
            box->viewport()->width());
  EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
  EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);

  ScratchDir dir;
  ui_->queueDialogAnswer(dir.file("wrapped.txt"));
  fire("MorvaneSwitch('SaveResults')");
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  ui_->queueDialogAnswer(dir.file("unwrapped.txt"));
  fire("MorvaneSwitch('SaveResults')");
  const std::string wrapped = fileText(dir.file("wrapped.txt"));
  EXPECT_EQ(wrapped, fileText(dir.file("unwrapped.txt")));
  // Each row of the box is a line of the file, followed by a blank.
  EXPECT_NE(wrapped.find("\n" + line + " \n"), std::string::npos) << wrapped;
}

}  // namespace
}  // namespace morvane::gui::testing

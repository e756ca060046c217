// SPDX-License-Identifier: GPL-3.0-or-later
// The window's boxes that name the groups keep up with them: the group list
// in the results box names the grand mean a step has just fitted, and the
// name boxes name the groups their numbers pick as soon as groups are loaded,
// not only once an arrow is clicked.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

using BoxesOfTheGroups = WindowFixture<>;

// The group list of gorf.txt (30 rows) and gorm.txt (29 rows), from the
// formats "1- File: %20s  %3.0i Specimens" and "%s \n%2.0i- File: %20s  %3.0i
// Specimens".
const std::string kTwoApeGroups = "1- File:             gorf.txt   30 Specimens \n"
                                  " 2- File:             gorm.txt   29 Specimens";

// A name box of an ape group: "File: %s \n  %3.0f Specimens  \n  %3.0f
// Landmarks", with 8 landmarks from the files' 17 columns.
std::string apeNameBox(const std::string& file, int specimens) {
  return "File: " + file + " \n   " + std::to_string(specimens) + " Specimens  \n    8 Landmarks";
}

QString boxText(const MainWindow* window, const char* tag) {
  return window->findChild<QPlainTextEdit*>(QString::fromLatin1(tag))->toPlainText();
}

TEST_F(BoxesOfTheGroups, TheGroupListNamesTheGrandMeanAStepFitted) {
  loadGroup("gorf.txt");
  loadGroup("gorm.txt");
  window()->runCallback(QStringLiteral("MorvaneSwitch('ListLoad')"), {});
  ASSERT_EQ(boxText(window(), "ResultsBox").toStdString(),
            kTwoApeGroups + "\n\nNo grand mean currently active");
  struct Case {
    const char* callback;
    const char* status;
  };
  const Case cases[] = {
      {"MorvaneSwitch('ComputeGrand')", "Grand Mean of all specimens"},
      {"MorvaneSwitch('ComputeGrandGroup')", "Grand Mean from all group means"},
      // The list again: as the action writes it.
      {"MorvaneSwitch('ListLoad')", "Grand Mean from all group means"},
      {"MorvaneSwitch('ComputeGrand')", "Grand Mean of all specimens"},
      // Forgets the kind of grand mean and says so.
      {"MorvaneSwitch('init')", "No grand mean currently active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback);
    window()->runCallback(QString::fromLatin1(c.callback), {});
    const std::string expected = kTwoApeGroups + "\n\n" + c.status;
    EXPECT_EQ(boxText(window(), "ResultsBox").toStdString(), expected);
    // What the results box saves is what it shows.
    EXPECT_EQ(ui_->getString("ResultsBox").first(), expected);
  }
}

TEST_F(BoxesOfTheGroups, AReportOrAnEditedBoxIsLeftAsItIs) {
  loadGroup("gorf.txt");
  loadGroup("gorm.txt");
  fire("MorvaneSwitch('PairDistBet')");
  const QString report = boxText(window(), "ResultsBox");
  ASSERT_FALSE(report.startsWith(QStringLiteral("Successful load"))) << "no report";
  fire("MorvaneSwitch('ComputeGrand')");
  EXPECT_EQ(boxText(window(), "ResultsBox"), report);

  window()->runCallback(QStringLiteral("MorvaneSwitch('ListLoad')"), {});
  auto* results = window()->findChild<QPlainTextEdit*>(QStringLiteral("ResultsBox"));
  results->appendPlainText(QStringLiteral("my note"));
  const QString edited = results->toPlainText();
  fire("MorvaneSwitch('ComputeGrandGroup')");
  EXPECT_EQ(results->toPlainText(), edited);
}

TEST_F(BoxesOfTheGroups, TheNameBoxesNameTheGroupsTheirNumbersPick) {
  auto* number2 = window()->findChild<QLineEdit*>(QStringLiteral("Active2Box"));
  EXPECT_EQ(boxText(window(), "NameBox1"), QString());
  loadGroup("gorf.txt");
  EXPECT_EQ(boxText(window(), "NameBox1").toStdString(), apeNameBox("gorf.txt", 30));
  // Group 2 is not loaded yet: its box shows its placeholder.
  EXPECT_EQ(boxText(window(), "NameBox2"), QString());
  loadGroup("gorm.txt");
  EXPECT_EQ(boxText(window(), "NameBox2").toStdString(), apeNameBox("gorm.txt", 29));

  struct Case {
    const char* typed;  // into Active2Box
    std::string shown;  // in NameBox2
  };
  const Case cases[] = {
      {"1", apeNameBox("gorf.txt", 30)},
      {"9", ""},
      {"2", apeNameBox("gorm.txt", 29)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    number2->clear();
    QTest::keyClicks(number2, QString::fromLatin1(c.typed));
    EXPECT_EQ(boxText(window(), "NameBox2").toStdString(), c.shown);
  }
  // The arrows show what they always have.
  fire("MorvaneSwitch('Active2Down')");
  EXPECT_EQ(boxText(window(), "NameBox2").toStdString(), apeNameBox("gorf.txt", 30));

  window()->setConfirm([](const QString&) { return true; });
  fire("MorvaneSwitch('Clear')");
  EXPECT_EQ(boxText(window(), "NameBox1"), QString());
  EXPECT_EQ(boxText(window(), "NameBox2"), QString());
}

}  // namespace
}  // namespace morvane::gui::testing

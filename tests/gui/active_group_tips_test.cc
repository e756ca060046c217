// SPDX-License-Identifier: GPL-3.0-or-later
// The menu entries that work on the active groups name them as the window
// does (the first and the second active group, whatever their numbers), and
// their status tips say which loaded groups those are now.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

using ActiveGroups = WindowFixture<>;

// An entry of the window that works on one or both active groups.
struct SlotEntry {
  const char* callback;
  bool first;   // works on the first active group
  bool second;  // works on the second
};

const std::vector<SlotEntry>& slotEntries() {
  static const std::vector<SlotEntry> entries = {
      {"MorvaneSwitch('ShowData1')", true, false},
      {"MorvaneSwitch('ShowData2')", false, true},
      {"MorvaneSwitch('GroupMtoGrandM')", true, false},
      {"MorvaneSwitch('DistanceWGroup')", true, false},
      {"MorvaneSwitch('PairDistBet')", true, true},
      {"MorvaneSwitch('FooteNNModelWithin')", true, false},
      {"MorvaneSwitch('RarifyOne')", true, false},
      {"MorvaneSwitch('BootRMSMean')", true, false},
      {"MorvaneSwitch('BootPartialOne')", true, false},
      {"MorvaneSwitch('TradGroup')", true, false},
      {"MorvaneSwitch('BendingEnergy')", true, true},
      {"MorvaneSwitch('BootBending')", true, true},
  };
  return entries;
}

// Every entry of every menu of the window, submenus included.
std::vector<QAction*> menuEntries(QMenuBar* bar) {
  std::vector<QAction*> out;
  std::vector<QMenu*> menus;
  for (QAction* top : bar->actions()) {
    if (top->menu() != nullptr) menus.push_back(top->menu());
  }
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      out.push_back(a);
      if (a->menu() != nullptr) menus.push_back(a->menu());
    }
  }
  return out;
}

// No entry calls the active groups "group 1" and "group 2": those are the
// first two groups loaded.
TEST_F(ActiveGroups, NoMenuEntryCallsThemGroupsOneAndTwo) {
  const QRegularExpression numbered(QStringLiteral("\\bgroups? &?[12]\\b|\\bgroups &?1 and &?2\\b"),
                                    QRegularExpression::CaseInsensitiveOption);
  const std::vector<QAction*> entries = menuEntries(window()->menuBar());
  ASSERT_GT(entries.size(), 40u);
  for (QAction* a : entries) {
    SCOPED_TRACE(a->text().toStdString());
    EXPECT_FALSE(numbered.match(a->text()).hasMatch());
    EXPECT_FALSE(numbered.match(a->statusTip()).hasMatch()) << a->statusTip().toStdString();
  }
  for (const SlotEntry& e : slotEntries()) {
    auto* entry = qobject_cast<QAction*>(carrier(QString::fromLatin1(e.callback)));
    ASSERT_NE(entry, nullptr) << e.callback;
    const QString words = entry->text() + QLatin1Char(' ') + entry->statusTip();
    EXPECT_TRUE(words.contains(QStringLiteral("active group"))) << words.toStdString();
  }
}

// With groups 3 and 4 of six active, each entry's status tip names the files
// of the groups it works on, and only those.
TEST_F(ActiveGroups, StatusTipsNameTheActiveGroups) {
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  ASSERT_EQ(state().count, 6);
  ui_->setString("Active1Box", ControlText::text("3"));  // panf.txt
  ui_->setString("Active2Box", ControlText::text("4"));  // panm.txt
  for (const SlotEntry& e : slotEntries()) {
    SCOPED_TRACE(e.callback);
    auto* entry = qobject_cast<QAction*>(carrier(QString::fromLatin1(e.callback)));
    ASSERT_NE(entry, nullptr);
    const QString tip = entry->statusTip();
    EXPECT_EQ(tip.contains(QStringLiteral("group 3 (panf.txt)")), e.first) << tip.toStdString();
    EXPECT_EQ(tip.contains(QStringLiteral("group 4 (panm.txt)")), e.second) << tip.toStdString();
  }
}

// The tips follow the boxes as the user types or steps, and the groups as
// they load and go.
TEST_F(ActiveGroups, StatusTipsFollowTheBoxesAndTheGroups) {
  auto tipOf = [this](const char* callback) {
    return qobject_cast<QAction*>(carrier(QString::fromLatin1(callback)))->statusTip();
  };
  const char* between = "MorvaneSwitch('PairDistBet')";
  const QString plain = tipOf(between);
  EXPECT_FALSE(plain.contains(QStringLiteral("(")));  // nothing loaded: the entry's own tip

  loadGroup("gorf.txt");
  EXPECT_TRUE(tipOf(between).contains(QStringLiteral("group 1 (gorf.txt)")))
      << tipOf(between).toStdString();
  EXPECT_TRUE(tipOf(between).contains(QStringLiteral("group 2 (not loaded)")))
      << tipOf(between).toStdString();
  loadGroup("gorm.txt");
  loadGroup("panf.txt");
  EXPECT_TRUE(tipOf(between).contains(QStringLiteral("group 2 (gorm.txt)")))
      << tipOf(between).toStdString();

  auto* box = window()->findChild<QLineEdit*>(QStringLiteral("Active2Box"));
  ASSERT_NE(box, nullptr);
  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("3"));
  EXPECT_TRUE(tipOf(between).contains(QStringLiteral("group 3 (panf.txt)")))
      << tipOf(between).toStdString();
  EXPECT_FALSE(tipOf(between).contains(QStringLiteral("gorm.txt")));

  fire("MorvaneSwitch('Active1Up')");
  EXPECT_TRUE(tipOf("MorvaneSwitch('RarifyOne')").contains(QStringLiteral("group 2 (gorm.txt)")))
      << tipOf("MorvaneSwitch('RarifyOne')").toStdString();

  window()->setConfirm([](const QString&) { return true; });
  fire("MorvaneSwitch('Clear')");
  EXPECT_EQ(tipOf(between), plain);
}

}  // namespace
}  // namespace morvane::gui::testing

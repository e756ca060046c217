// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says about its session: the title names the loaded data,
// the first three groups and then how many more, and the status bar shows
// the seed of the random numbers.
#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

using StatusOfTheWindow = WindowFixture<>;

TEST_F(StatusOfTheWindow, TheTitleNamesTheDataAndTheStatusBarTheSeed) {
  auto* seed = window()->statusBar()->findChild<QLabel*>(QStringLiteral("SeedLabel"));
  ASSERT_NE(seed, nullptr);
  EXPECT_EQ(seed->text(), QStringLiteral("Random seed 7"));
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Morvane"));
  loadGroup("gorf.txt");
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Morvane - gorf.txt"));
  loadGroup("gorm.txt");
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Morvane - gorf.txt, gorm.txt"));
  window()->setConfirm([](const QString&) { return true; });
  fire("MorvaneSwitch('Clear')");
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Morvane"));
}

}  // namespace
}  // namespace morvane::gui::testing

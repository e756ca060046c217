// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu: About names the program, its licence and its README.
#include <QAction>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

using HelpMenu = WindowFixture<>;

// Help > About names the version, the licence and where the README is,
// without blocking.
TEST_F(HelpMenu, HelpAboutShowsTheVersionTheLicenceAndTheReadme) {
  auto* about = window()->findChild<QAction*>(QStringLiteral("actionAbout"));
  ASSERT_NE(about, nullptr);
  about->trigger();
  auto* box = window()->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_TRUE(box->text().contains(QStringLiteral(MORVANE_VERSION_FOR_TESTS)));
  EXPECT_TRUE(box->text().contains(QStringLiteral("GPL-3.0-or-later")));
  EXPECT_TRUE(box->text().contains(QStringLiteral("README.md")));
  box->close();
}

}  // namespace
}  // namespace morvane::gui::testing

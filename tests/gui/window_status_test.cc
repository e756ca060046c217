// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says about its session: the title names the loaded data,
// the first three groups and then how many more, and the status bar shows
// the seed of the random numbers and which grand mean is current.
#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "scratch_dir.h"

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

// The analyses replace a grand mean of all specimens with the consensus of
// the group means when they bootstrap the means, as they always have; the
// status bar says so until a step computes or loads a grand mean again.
TEST_F(StatusOfTheWindow, TheStatusBarNamesTheCurrentGrandMean) {
  auto* label = window()->statusBar()->findChild<QLabel*>(QStringLiteral("GrandMeanLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: none"));
  loadGroup("gorf.txt");
  loadGroup("gorm.txt");
  loadGroup("panf.txt");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: none"));

  fire("MorvaneSwitch('ComputeGrand')");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: of all specimens"));
  const RowVector ofAll = session_->switchyard().state().grandmean;
  fire("MorvaneSwitch('PairDistBet')");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: of all specimens"));

  fire("MorvaneSwitch('BootMeantoGrandMean')");
  // The step did replace it: the label follows the numbers, not the step's name.
  ASSERT_FALSE(session_->switchyard().state().grandmean.isApprox(ofAll));
  EXPECT_EQ(label->text(),
            QStringLiteral("Grand mean: replaced by BootMeantoGrandMean (was of all specimens)"));
  EXPECT_TRUE(label->toolTip().contains(QStringLiteral("consensus of its group means")))
      << label->toolTip().toStdString();
  // A step that keeps the grand mean leaves the note.
  fire("MorvaneSwitch('PairDistBet')");
  EXPECT_EQ(label->text(),
            QStringLiteral("Grand mean: replaced by BootMeantoGrandMean (was of all specimens)"));

  fire("MorvaneSwitch('ComputeGrandGroup')");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: of the group means"));
  fire("MorvaneSwitch('ComputeGrand')");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: of all specimens"));

  // A loaded reference, named by its file.
  ScratchDir scratch{"morvane-window-status"};
  ui_->queueDialogAnswer(scratch.file("reference.txt"));
  fire("MorvaneSwitch('SaveGrandMean')");
  ui_->queueDialogAnswer(scratch.file("reference.txt"));
  fire("MorvaneSwitch('LoadGrandMean')");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: loaded from reference.txt"));

  // Loading data forgets it.
  loadGroup("gorf.txt");
  EXPECT_EQ(label->text(), QStringLiteral("Grand mean: none"));
}

}  // namespace
}  // namespace morvane::gui::testing

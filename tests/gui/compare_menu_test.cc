// SPDX-License-Identifier: GPL-3.0-or-later
// The Compare menu: the pairwise permutation tests and the rarefaction of
// specimens, each asking its questions in a dialog that refuses what a
// script line would refuse; each run a recorded step that the runner replays
// to the same report; a long run shows its progress and can be cancelled.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

class CompareMenu : public WindowFixture<> {
 protected:
  void loadApes() {
    ui_->queueDialogAnswer(apesDir() + "groups.chain");
    fire("MorvaneSwitch('LoadFileList')");
  }
  // Chooses the menu entry and answers its dialog while it waits: the
  // measure (by its place in the list), the count and, for a rarefaction,
  // the sizes; then OK. Returns the dialog's note after OK (it stays open
  // with the reason when the answers are refused, and is then cancelled).
  QString choose(const char* entry, int metric, const QString& count,
                 const QString& sizes = QString()) {
    QString note;
    ModalAnswer reply([&](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      if (dialog == nullptr || dialog->objectName() != QStringLiteral("comparisonDialog")) return;
      dialog->findChild<QComboBox*>(QStringLiteral("comparisonMetric"))->setCurrentIndex(metric);
      dialog->findChild<QLineEdit*>(QStringLiteral("comparisonCount"))->setText(count);
      if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("comparisonSizes"))) {
        box->setText(sizes);
      }
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      note = dialog->findChild<QLabel*>(QStringLiteral("comparisonNote"))->text();
      if (dialog->isVisible()) dialog->reject();
    });
    window()->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    EXPECT_TRUE(reply.answered()) << entry;
    return note;
  }
  std::string record() const { return steps_->record()->text(".", "session.morvane"); }
  std::string results() { return ui_->getString("ResultsBox").first(); }
};

// Both entries run from the menu with what the dialog was told, are recorded
// as their script lines, and replay to the same reports.
TEST_F(CompareMenu, RunsBothAndTheRunnerReplaysThem) {
  ScratchDir scratch{"morvane-compare"};
  loadApes();
  choose("actionCompareDisparity", 2, QStringLiteral("99"));
  const std::string tests = results();
  EXPECT_NE(tests.find("mean pairwise Procrustes distance"), std::string::npos) << tests;
  EXPECT_NE(tests.find("Holm"), std::string::npos) << tests;

  choose("actionRarefySpecimens", 0, QStringLiteral("40"), QStringLiteral("3, 5,10"));
  const std::string rarefied = results();
  EXPECT_NE(rarefied.find("At the common size, 24 specimens"), std::string::npos) << rarefied;
  ASSERT_NE(ui_->figureWindow(5), nullptr);
  const PlotAxes& figure = ui_->figures().all().at(5);
  EXPECT_EQ(figure.title(), "Specimen rarefaction");
  int curves = 0;
  for (const Series& s : figure.series()) curves += s.role == SeriesRole::kSpecimens ? 1 : 0;
  EXPECT_EQ(curves, 6);

  const std::string script = record();
  EXPECT_NE(script.find("\ncompare-disparity metric=mpd permutations=99\n"), std::string::npos)
      << script;
  EXPECT_NE(script.find("\nrarefy-specimens metric=pv draws=40 sizes=3,5,10\n"), std::string::npos)
      << script;

  std::string said;
  ASSERT_EQ(saveAndReplay(scratch.path(), scratch.path() / "replay", &said), 0) << said;
  EXPECT_NE(said.find(tests), std::string::npos) << said;
  EXPECT_NE(said.find(rarefied), std::string::npos) << said;
}

// The dialog refuses what the script lines refuse and says why; the analysis
// refuses groups it cannot compare in the window's words; neither runs,
// records or changes anything.
TEST_F(CompareMenu, BadAnswersAndBadGroupsChangeNothing) {
  loadGroup("gorf.txt");
  const std::string before = results();
  EXPECT_TRUE(
      choose("actionCompareDisparity", 0, QStringLiteral("0"))
          .contains(QStringLiteral("permutations= needs a whole number from 1 to 10000000")));
  EXPECT_TRUE(choose("actionRarefySpecimens", 0, QStringLiteral("1000"), QStringLiteral("1,4"))
                  .contains(QStringLiteral("sizes=")));
  EXPECT_EQ(record().find("compare-disparity"), std::string::npos) << record();
  EXPECT_EQ(record().find("rarefy-specimens"), std::string::npos) << record();

  // What the step itself would refuse the dialog says before it closes,
  // in the step's words: with one group loaded there is no pair to compare;
  // a size beyond a group cannot be drawn. Nothing runs, nothing is recorded.
  EXPECT_TRUE(choose("actionCompareDisparity", 0, QStringLiteral("99"))
                  .contains(QStringLiteral("at least two groups")));
  EXPECT_EQ(results(), before);
  loadGroup("gorm.txt");
  const std::string loaded = results();
  const QString tooMany =
      choose("actionRarefySpecimens", 0, QStringLiteral("1000"), QStringLiteral("3,500"));
  EXPECT_TRUE(tooMany.contains(QStringLiteral("cannot draw 500 specimens of group 1")))
      << tooMany.toStdString();
  EXPECT_EQ(record().find("compare-disparity"), std::string::npos) << record();
  EXPECT_EQ(record().find("rarefy-specimens"), std::string::npos) << record();
  EXPECT_EQ(results(), loaded);
  EXPECT_EQ(ui_->figureWindow(5), nullptr);
}

// Figure 6 of the fifteen pairs of six groups opens with room for its panels
// and wholly on the screen.
TEST_F(CompareMenu, ThePanelsOfManyPairsGetRoomOnTheScreen) {
  loadApes();
  window()->findChild<QAction*>(QStringLiteral("actionViewReplicates"))->setChecked(true);
  choose("actionCompareDisparity", 0, QStringLiteral("9"));
  FigureWindow* figure = ui_->figureWindow(6);
  ASSERT_NE(figure, nullptr);
  ASSERT_EQ(ui_->figures().all().at(6).panels().size(), 15u);
  // At least 180 by 150 pixels a panel in the figure's grid, or as much as
  // the screen holds (a panel's title and ticks need that much).
  const QRect screen = figure->screen()->availableGeometry();
  const int columns = ui_->figures().all().at(6).panelColumns();
  const int rows = (15 + columns - 1) / columns;
  EXPECT_GE(figure->width(), std::min(columns * 180, screen.width() - 40));
  EXPECT_GE(figure->height(), std::min(rows * 150, screen.height() - 60));
  EXPECT_TRUE(screen.contains(figure->frameGeometry()))
      << figure->frameGeometry().width() << "x" << figure->frameGeometry().height() << " at "
      << figure->frameGeometry().x() << "," << figure->frameGeometry().y() << " on "
      << screen.width() << "x" << screen.height();
}

// Ten million permutations, cancelled from their progress dialog at its
// first count (on one thread, after one permutation): nothing is reported,
// and the record says so.
TEST_F(CompareMenu, ALongRunCanBeCancelled) {
  loadApes();
  const std::string before = results();
  window()->console()->clear();
  {
    ReplicateThreads one(1);
    ProgressCanceller cancel(window());
    choose("actionCompareDisparity", 0, QStringLiteral("10000000"));
    EXPECT_TRUE(cancel.shown());
    // The dialog names the step and counts permutations, not replicates.
    EXPECT_EQ(cancel.title(), QStringLiteral("Pairwise permutation tests - Morvane"));
    EXPECT_EQ(cancel.label(), QStringLiteral("Running the permutations..."));
  }
  // A cancel is no failure.
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Pairwise permutation tests: cancelled, nothing changed"));
  EXPECT_TRUE(consoleText().startsWith(
      QStringLiteral("Cancelled after 1 of 10000000 permutations: no report, nothing changed")))
      << consoleText().toStdString();
  EXPECT_EQ(results(), before);
  EXPECT_NE(record().find("# cancelled in the window: compare-disparity metric=pv "
                          "permutations=10000000\n"),
            std::string::npos)
      << record();
}

}  // namespace
}  // namespace morvane::gui::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The figure windows and the main plot's guides: figure 2 named, labelled and
// framed so that every point shows whole; its own Figure menu, and Ctrl+W
// closing it; the main Figure menu acting on the figure last clicked; the
// rarefaction's numbers in the results box; the length protocol drawn over
// the numbered grand mean; and a recorded session with all of these
// replaying to the same files.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/actions/context.h"
#include "batch/batch_runner.h"
#include "gui/figure_export.h"
#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

class WindowFigures : public WindowFixture<> {
 protected:
  // The ape groups with their grand mean, and the rarefaction of group 1 in
  // figure 2 (the smallest replicate count: 100 bootstrap sets).
  void rarefy() {
    ui_->queueDialogAnswer(apesDir() + "groups.chain");
    fire("MorvaneSwitch('LoadFileList')");
    fire("MorvaneSwitch('ComputeGrand')");
    ui_->setValue("BootBox", 1);
    fire("MorvaneSwitch('RarifyOne')");
    ASSERT_NE(ui_->figureWindow(2), nullptr);
  }

  FigureWindow* figure2() const { return ui_->figureWindow(2); }

  QAction* figureEntry(const char* name) const {
    return figure2()->findChild<QAction*>(QString::fromLatin1(name));
  }

  std::string results() { return ui_->getString("ResultsBox").first(); }
};

// Ctrl+W closes a figure window on every platform, whatever keys its theme
// gives for closing (the offscreen platform's give only Ctrl+F4).
TEST(FigureWindowKeys, CtrlWClosesTheFigure) {
  FigureWindow figure(2);
  int closed = 0;
  QObject::connect(&figure, &FigureWindow::closed, [&closed](int n) { closed = n; });
  figure.show();
  figure.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(figure.isActiveWindow());
  QTest::keyClick(&figure, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(figure.isVisible());
}

// Figure 2 says what it shows: a title naming the group, labelled axes, and
// every point whole and clear of the frame.
TEST_F(WindowFigures, TheRarefactionFigureIsNamedLabelledAndShowsEveryPointWhole) {
  rarefy();
  QCustomPlot* plot = figure2()->axes();
  plot->replot();
  auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Landmark rarefaction of group 1 (gorf.txt)"));
  EXPECT_EQ(plot->xAxis->label(), QStringLiteral("Landmarks left out"));
  EXPECT_EQ(plot->yAxis->label(), QStringLiteral("Disparity"));

  const QRect frame = plot->axisRect()->rect();
  int points = 0;
  for (QCPCurve* curve : curves(plot)) {
    const double half = curve->scatterStyle().size() / 2.0;
    for (const QCPCurveData& d : *curve->data()) {
      ++points;
      const double px = plot->xAxis->coordToPixel(d.key);
      const double py = plot->yAxis->coordToPixel(d.value);
      // Clear of the frame by a few pixels, the frame's line included.
      constexpr double kClear = 3.0;
      EXPECT_GE(px - half, frame.left() + kClear) << d.key << ", " << d.value;
      EXPECT_LE(px + half, frame.right() - kClear) << d.key << ", " << d.value;
      EXPECT_GE(py - half, frame.top() + kClear) << d.key << ", " << d.value;
      EXPECT_LE(py + half, frame.bottom() - kClear) << d.key << ", " << d.value;
    }
  }
  EXPECT_GT(points, 20);

  // Without the titles and guides, the figure is the analysis' own.
  window()->findChild<QAction*>(QStringLiteral("actionViewAnnotations"))->setChecked(false);
  EXPECT_TRUE(plot->xAxis->label().isEmpty());
  EXPECT_EQ(plot->plotLayout()->rowCount(), 1);
}

// The rarefaction's numbers reach the results box: the observed value with
// its range, then a row per stage whose mean is the green square drawn for
// it.
TEST_F(WindowFigures, TheRarefactionWritesItsNumbersToTheResultsBox) {
  rarefy();
  const std::string report = results();
  EXPECT_EQ(
      report.rfind("Landmark rarefaction of group 1 from file gorf.txt, 100 bootstrap sets", 0), 0u)
      << report;
  const PlotAxes& axes = ui_->figures().all().at(2);
  int stages = 0;
  for (const Series& s : axes.series()) {
    if (s.marker != 's') continue;
    ++stages;
    std::ostringstream row;
    row.precision(8);
    row << s.y.front();
    EXPECT_NE(report.find(row.str()), std::string::npos) << "stage at " << s.x.front() << "\n"
                                                         << report;
  }
  // 8 landmarks: one left out, then 2 to 4 (up to half of them).
  EXPECT_EQ(stages, 4);
  std::istringstream lines(report);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    int leftOut = 0, subsets = 0;
    if (std::sscanf(line.c_str(), "%d %d", &leftOut, &subsets) == 2) ++rows;
  }
  EXPECT_EQ(rows, stages);
}

// Figure 2's own menu exports figure 2, as it shows; the main Figure menu
// acts on the figure last clicked; a click in the main plot brings it back.
TEST_F(WindowFigures, FigureCommandsActOnTheFigureLastClicked) {
  ScratchDir scratch{"morvane-figure-commands"};
  rarefy();
  const PlotAxes& fig2 = ui_->figures().all().at(2);
  const ViewOptions view = window()->viewOptions();
  writeEps(fig2, (scratch.path() / "expected2.eps").string(), kExportSize, view);

  ui_->queueDialogAnswer((scratch.path() / "own").string());
  figureEntry("actionFigureEps")->trigger();
  EXPECT_EQ(readFile(scratch.path() / "own.eps"), readFile(scratch.path() / "expected2.eps"));
  EXPECT_EQ(ui_->lastDialogTitle(), "Export the figure as EPS");

  // Figure 2 was drawn last, in front: the main menu's EPS export takes it,
  // as it shows (its aspect is not made equal).
  ui_->queueDialogAnswer((scratch.path() / "main-menu.eps").string());
  fire("CopyImageEPS(gcf)");
  EXPECT_EQ(readFile(scratch.path() / "main-menu.eps"), readFile(scratch.path() / "expected2.eps"));
  EXPECT_FALSE(ui_->figures().all().at(2).isEqual());
  EXPECT_TRUE(
      window()->statusBar()->currentMessage().startsWith(QStringLiteral("Figure 2 saved as")))
      << window()->statusBar()->currentMessage().toStdString();

  ui_->queueDialogAnswer((scratch.path() / "own-svg").string());
  figureEntry("actionFigureSvg")->trigger();
  EXPECT_EQ(readFile(scratch.path() / "own-svg.svg"),
            QString::fromUtf8(renderSvg(fig2, kExportSize, view)).toStdString());

  // A click in the main plot: the menu acts on the main plot again.
  QTest::mouseClick(window()->axes(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_EQ(ui_->targetFigure(), 1);
  ui_->queueDialogAnswer((scratch.path() / "main.eps").string());
  fire("CopyImageEPS(gcf)");
  EXPECT_NE(readFile(scratch.path() / "main.eps"), readFile(scratch.path() / "expected2.eps"));
  EXPECT_TRUE(window()->statusBar()->currentMessage().startsWith(QStringLiteral("Plot saved as")));

  // Closed, figure 2 is no target.
  figure2()->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(ui_->targetFigure(), 1);
}

// The length protocol: its lines over the grand mean, each landmark numbered,
// and a title naming the protocol file; with the titles and guides off, only
// the lines, as the analysis draws them.
TEST_F(WindowFigures, TheLengthProtocolIsDrawnOverTheNumberedGrandMean) {
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  ui_->queueDialogAnswer(apesDir() + "lengths.txt");
  fire("MorvaneSwitch('LoadProtocol')");
  QCustomPlot* plot = window()->axes();
  const std::vector<QCPCurve*> shown = curves(plot);
  const int lengths = static_cast<int>(
      std::count_if(ui_->figures().main().series().begin(), ui_->figures().main().series().end(),
                    [](const Series& s) { return !s.annotation; }));
  ASSERT_EQ(static_cast<int>(shown.size()), lengths + 1);
  // The grand mean first, under the lines: its 8 landmarks, numbered.
  EXPECT_EQ(shown.front()->data()->size(), 8);
  EXPECT_EQ(plot->itemCount(), 16);  // a number and its anchor per landmark
  auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Length protocol lengths.txt"));

  window()->findChild<QAction*>(QStringLiteral("actionViewAnnotations"))->setChecked(false);
  EXPECT_EQ(static_cast<int>(curves(plot).size()), lengths);
  EXPECT_EQ(plot->itemCount(), 0);
}

// A recorded session with View options, a replicate count of the list's
// Other..., the main plot's EPS export and figure 2's exports from its own
// menu and from the main one replays, in the runner, to the same bytes.
TEST_F(WindowFigures, ASessionWithFigureExportsReplaysToTheSameFiles) {
  ScratchDir scratch{"morvane-figure-replay"};
  const fs::path here = scratch.path() / "window";
  fs::create_directories(here);
  fs::copy(apesDir(), here / "apes", fs::copy_options::recursive);
  ui_->queueDialogAnswer((here / "apes" / "groups.chain").string());
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  for (const char* name : {"actionViewLegend", "actionViewMeansOnTop", "actionViewScale"}) {
    window()->findChild<QAction*>(QString::fromLatin1(name))->setChecked(true);
  }
  ui_->queueDialogAnswer((here / "main").string());
  fire("CopyImageEPS(gcf)");

  // A count the list does not hold: 2100 bootstrap sets, as Other... sets it.
  QComboBox* list = window()->findChild<QComboBox*>(QStringLiteral("BootBox"));
  ModalAnswer reply([](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("replicatesEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("21"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  ASSERT_TRUE(reply.answered());
  ASSERT_EQ(ui_->getValue("BootBox"), 21.0);

  fire("MorvaneSwitch('RarifyOne')");
  ASSERT_NE(figure2(), nullptr);
  ui_->queueDialogAnswer((here / "rarefaction").string());
  figureEntry("actionFigureEps")->trigger();
  ui_->queueDialogAnswer((here / "rarefaction.svg").string());
  figureEntry("actionFigureSvg")->trigger();
  ui_->queueDialogAnswer((here / "rarefaction-main-menu.eps").string());
  fire("CopyImageEPS(gcf)");
  ui_->queueDialogAnswer((here / "results.txt").string());
  fire("MorvaneSwitch('SaveResults')");
  std::string said;
  ASSERT_EQ(saveAndReplay(here, scratch.path() / "replay", &said), 0) << said;
  const std::string script = readFile(here / "session.morvane");
  EXPECT_NE(script.find("figure 2\nanswer rarefaction.eps\ncall exportFigure eps\n"),
            std::string::npos)
      << script;

  for (const char* file : {"main.eps", "rarefaction.eps", "rarefaction.svg",
                           "rarefaction-main-menu.eps", "results.txt"}) {
    SCOPED_TRACE(file);
    const std::string window = readFile(here / file);
    EXPECT_FALSE(window.empty());
    EXPECT_EQ(readFile(scratch.path() / "replay" / file), window);
  }
  EXPECT_NE(readFile(here / "results.txt").find("2100 bootstrap sets"), std::string::npos);
}

}  // namespace
}  // namespace morvane::gui::testing

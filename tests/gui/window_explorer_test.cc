// The morphospace explorer in the window: the menu entry runs it into
// figure 3 with its panel; pointing into the morphospace shows the shape
// there with its deformation grid; the panel's changes and the CSV files are
// steps of the session that the runner replays to the same files; bad input
// is refused in the window's words and leaves everything as it was.
#include <QAction>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "batch/batch_runner.h"
#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

class Explorer : public WindowFixture<> {
 protected:
  void loadApes(const fs::path& chain = fs::path(apesDir()) / "groups.chain") {
    ui_->queueDialogAnswer(chain.string());
    fire("MorvaneSwitch('LoadFileList')");
  }
  void trigger(const char* name) {
    QAction* action = window()->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  ExplorerPanel* panel() const {
    FigureWindow* figure = ui_->figureWindow(3);
    return figure == nullptr ? nullptr : figure->findChild<ExplorerPanel*>();
  }
  template <class W>
  W* inPanel(const char* name) const {
    return panel()->findChild<W*>(QString::fromLatin1(name));
  }
  std::string record() const { return steps_->record()->text(".", "session.morvane"); }
  // Grid lines and landmarks drawn in the panel's shape plot.
  std::size_t shapeSeries() const { return panel()->shapeAxes().series().size(); }
};

// The menu entry draws every specimen in figure 3, one series per group, and
// reports the components; the panel beside it shows the shape wherever the
// user points or clicks, and at each axis' extremes.
TEST_F(Explorer, ShowsTheMorphospaceAndTheShapeUnderThePointer) {
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(ui_->figureWindow(3), nullptr);
  ASSERT_NE(panel(), nullptr);
  const PlotAxes& axes = ui_->figures().all().at(3);
  int groups = 0;
  for (const Series& s : axes.series()) groups += s.role == SeriesRole::kSpecimens ? 1 : 0;
  EXPECT_EQ(groups, 6);
  EXPECT_EQ(axes.title(), "Morphospace");
  EXPECT_EQ(axes.xLabel().rfind("PC1 (", 0), 0u) << axes.xLabel();
  EXPECT_NE(ui_->getString("ResultsBox").first().find("grand mean of all specimens"),
            std::string::npos);
  EXPECT_NE(record().find("\nmorphospace pcs=1,2 hulls=off ellipses=off flip-x=off flip-y=off\n"),
            std::string::npos)
      << record();

  QCustomPlot* plot = ui_->figureWindow(3)->axes();
  plot->replot();
  const std::size_t atCentre = shapeSeries();
  EXPECT_GT(atCentre, 20u);  // grid lines, a line per landmark, the two shapes
  const PlotAxes before = panel()->shapeAxes();
  const QRect frame = plot->axisRect()->rect();
  // The pointer moving over the morphospace, no button pressed.
  QMouseEvent move(QEvent::MouseMove, QPointF(frame.left() + 12, frame.bottom() - 12),
                   plot->mapToGlobal(QPointF(frame.left() + 12, frame.bottom() - 12)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  const std::vector<double> hovered = panel()->shapeAxes().series().back().x;
  EXPECT_NE(hovered, before.series().back().x);
  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier,
                    QPoint(frame.right() - 10, frame.top() + 10));
  const QString where = inPanel<QLabel>("ExplorerWhere")->text();
  EXPECT_TRUE(where.contains(QStringLiteral("PC1"))) << where.toStdString();
  // Another shape, away from the centre and from the one hovered.
  EXPECT_NE(panel()->shapeAxes().series().back().x, before.series().back().x);
  EXPECT_NE(panel()->shapeAxes().series().back().x, hovered);

  inPanel<QPushButton>("ExplorerXHigh")->click();
  const std::vector<double> high = panel()->shapeAxes().series().back().x;
  inPanel<QPushButton>("ExplorerXLow")->click();
  EXPECT_NE(panel()->shapeAxes().series().back().x, high);
}

// Hulls, ellipses, other components and reversed axes are steps: recorded,
// and drawn.
TEST_F(Explorer, ThePanelsChangesAreRecordedSteps) {
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  inPanel<QCheckBox>("ExplorerHulls")->setChecked(true);
  inPanel<QSpinBox>("ExplorerPcY")->setValue(3);
  inPanel<QCheckBox>("ExplorerFlipX")->setChecked(true);
  const std::string script = record();
  EXPECT_NE(script.find("morphospace pcs=1,2 hulls=on ellipses=off flip-x=off flip-y=off\n"
                        "morphospace pcs=1,3 hulls=on ellipses=off flip-x=off flip-y=off\n"
                        "morphospace pcs=1,3 hulls=on ellipses=off flip-x=on flip-y=off\n"),
            std::string::npos)
      << script;
  const PlotAxes& axes = ui_->figures().all().at(3);
  int hulls = 0;
  for (const Series& s : axes.series()) hulls += s.lineStyle == "-" ? 1 : 0;
  EXPECT_EQ(hulls, 6);
  EXPECT_EQ(axes.yLabel().rfind("PC3 (", 0), 0u);
  EXPECT_NE(axes.xLabel().find("reversed"), std::string::npos);
}

// A window session with the explorer, saved and replayed by the runner,
// writes the same CSV files and the same drawing of the morphospace.
TEST_F(Explorer, ARecordedSessionReplaysToTheSameCsv) {
  ScratchDir scratch{"morvane-explorer-replay"};
  const fs::path here = scratch.path() / "window";
  fs::create_directories(here);
  fs::copy(apesDir(), here / "apes", fs::copy_options::recursive);
  loadApes(here / "apes" / "groups.chain");
  fire("MorvaneSwitch('ComputeGrand')");
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  inPanel<QCheckBox>("ExplorerEllipses")->setChecked(true);
  ui_->queueDialogAnswer((here / "scores").string());
  trigger("actionSaveMorphospace");
  ASSERT_TRUE(fs::exists(here / "scores.csv"));
  ASSERT_TRUE(fs::exists(here / "scores-loadings.csv"));
  // The morphospace as a drawing, from figure 3's own menu.
  ui_->queueDialogAnswer((here / "morphospace.svg").string());
  ui_->figureWindow(3)->findChild<QAction*>(QStringLiteral("actionFigureSvg"))->trigger();
  ASSERT_TRUE(fs::exists(here / "morphospace.svg"));
  const std::string scores = readFile(here / "scores.csv");
  EXPECT_EQ(scores.rfind("specimen,group,PC1,PC2,", 0), 0u) << scores.substr(0, 80);

  std::string said;
  ASSERT_EQ(saveAndReplay(here, scratch.path() / "replay", &said), 0) << said;
  EXPECT_EQ(readFile(scratch.path() / "replay" / "scores.csv"), scores);
  EXPECT_EQ(readFile(scratch.path() / "replay" / "scores-loadings.csv"),
            readFile(here / "scores-loadings.csv"));
  EXPECT_EQ(readFile(scratch.path() / "replay" / "morphospace.svg"),
            readFile(here / "morphospace.svg"));
}

// Without groups, the morphospace is refused in the window's words, and
// nothing is drawn; a CSV path that cannot be written is an error message and
// writes nothing.
TEST_F(Explorer, BadInputIsRefusedAndChangesNothing) {
  trigger("actionMorphospace");
  EXPECT_EQ(ui_->figureWindow(3), nullptr);
  EXPECT_TRUE(window()->statusBar()->currentMessage().contains(QStringLiteral("failed")))
      << window()->statusBar()->currentMessage().toStdString();
  EXPECT_TRUE(consoleText().contains(QStringLiteral("none is loaded"))) << consoleText().toStdString();

  loadApes();
  trigger("actionMorphospace");
  const int shown = ui_->messagesShown();
  ui_->queueDialogAnswer("/nonexistent-folder/scores.csv");
  trigger("actionSaveMorphospace");
  EXPECT_EQ(ui_->messagesShown(), shown + 1);
  EXPECT_FALSE(fs::exists("/nonexistent-folder/scores.csv"));

  // A component beyond those with variance.
  inPanel<QSpinBox>("ExplorerPcY")->setValue(99);
  EXPECT_LE(inPanel<QSpinBox>("ExplorerPcY")->value(), 12);  // at most 2k - 4 for 8 landmarks
}

}  // namespace
}  // namespace morvane::gui::testing

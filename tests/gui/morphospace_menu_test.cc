// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ape_data.h"
#include "batch/batch_runner.h"
#include "files/tps_file.h"
#include "gui/axes_view.h"
#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "morphospace/shape_pca.h"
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

// The deformation grid's entry draws the first active group's, and refuses
// a box that names no group in the words every step on that group uses,
// drawing nothing (it once drew group 1 for these, and group 2 for 2.7).
TEST_F(Explorer, TheDeformationGridRefusesABoxThatNamesNoGroup) {
  loadApes();
  fire("MorvaneSwitch('ComputeGrand')");
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "Group 1 holds \"abc\", which is not a group number"},
      {"", "Group 1 holds \"\", which is not a group number"},
      {"0", "Group 1 holds \"0\", which is not a group number"},
      {"-3", "Group 1 holds \"-3\", which is not a group number"},
      {"2.7", "Group 1 holds \"2.7\", which is not a group number"},
      {"1000000", "There is no group 1000000"},
  };
  for (const auto& [text, said] : cases) {
    SCOPED_TRACE(text);
    window()->console()->clear();
    ui_->setString("Active1Box", ControlText::text(text));
    trigger("actionDeformationGrid");
    EXPECT_EQ(consoleText(), QString::fromUtf8(said));
    EXPECT_EQ(ui_->figureWindow(4), nullptr);
  }
  ui_->setString("Active1Box", ControlText::text("3"));
  trigger("actionDeformationGrid");
  EXPECT_NE(ui_->figureWindow(4), nullptr);
  EXPECT_NE(record().find("deformation-grid group=3"), std::string::npos) << record();
}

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
                   plot->mapToGlobal(QPointF(frame.left() + 12, frame.bottom() - 12)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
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

// The wheel zooms about the pointer and a drag pans, in any figure window;
// a click that does not move still points at a shape; exports draw the whole
// figure whatever is shown, and a double click or the menu shows it whole.
TEST_F(Explorer, TheWheelZoomsADragPansAndExportsStayWhole) {
  ScratchDir scratch{"morvane-explorer-navigate"};
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  FigureWindow* figure = ui_->figureWindow(3);
  QCustomPlot* plot = figure->axes();
  plot->replot();
  const QCPRange wholeX = plot->xAxis->range();
  const QCPRange wholeY = plot->yAxis->range();
  const PlotAxes& axes = ui_->figures().all().at(3);
  const std::string before = (scratch.path() / "before.svg").string();
  ui_->writeFigure(axes, before, FigureFormat::kSvg);

  // Two notches of the wheel towards the upper right: closer, and the point
  // under the pointer stays under it. (Measured before the replot: the tick
  // labels of the new ranges may then widen the margins by a few pixels.)
  QRect frame = plot->axisRect()->rect();
  const double wholePerPixelX = wholeX.size() / frame.width();
  const double wholePerPixelY = wholeY.size() / frame.height();
  const QPointF at(frame.left() + 0.75 * frame.width(), frame.top() + 0.25 * frame.height());
  const double atX = plot->xAxis->pixelToCoord(at.x());
  const double atY = plot->yAxis->pixelToCoord(at.y());
  QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(plot, &wheel);
  EXPECT_NEAR(plot->xAxis->range().size() / frame.width(), wholePerPixelX * 0.85 * 0.85,
              1e-9 * wholePerPixelX);
  EXPECT_NEAR(plot->yAxis->range().size() / frame.height(), wholePerPixelY * 0.85 * 0.85,
              1e-9 * wholePerPixelY);
  EXPECT_NEAR(plot->xAxis->pixelToCoord(at.x()), atX, 1e-6 * wholeX.size());
  EXPECT_NEAR(plot->yAxis->pixelToCoord(at.y()), atY, 1e-6 * wholeY.size());
  plot->replot();

  // A drag of 40 pixels right and 30 down moves the data with the pointer.
  frame = plot->axisRect()->rect();
  const QCPRange zoomedX = plot->xAxis->range();
  const QCPRange zoomedY = plot->yAxis->range();
  auto mouse = [plot](QEvent::Type type, QPointF p, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, plot->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
  };
  const QPointF from = frame.center();
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, from + QPointF(20, 15), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(plot->antialiasedElements(), QCP::aeNone);  // a drag draws plainly
  mouse(QEvent::MouseMove, from + QPointF(40, 30), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, from + QPointF(40, 30), Qt::LeftButton, Qt::NoButton);
  const double perPixelX = zoomedX.size() / frame.width();
  const double perPixelY = zoomedY.size() / frame.height();
  EXPECT_NEAR(plot->xAxis->range().lower, zoomedX.lower - 40 * perPixelX, 1e-6 * wholeX.size());
  EXPECT_NEAR(plot->yAxis->range().lower, zoomedY.lower + 30 * perPixelY, 1e-6 * wholeY.size());
  plot->replot();
  EXPECT_EQ(plot->antialiasedElements(), QCP::aeAll);  // smooth again after the drag

  // A click that does not move points at a shape and leaves the view.
  const std::vector<double> shapeBefore = panel()->shapeAxes().series().back().x;
  const QCPRange panned = plot->xAxis->range();
  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, frame.topLeft() + QPoint(15, 15));
  EXPECT_NE(panel()->shapeAxes().series().back().x, shapeBefore);
  EXPECT_EQ(plot->xAxis->range(), panned);

  // Exports are the whole figure, as before the zoom.
  const std::string after = (scratch.path() / "after.svg").string();
  ui_->writeFigure(axes, after, FigureFormat::kSvg);
  EXPECT_EQ(readFile(after), readFile(before));

  figure->findChild<QAction*>(QStringLiteral("actionFigureWhole"))->trigger();
  plot->replot();
  EXPECT_EQ(plot->xAxis->range(), wholeX);
  EXPECT_EQ(plot->yAxis->range(), wholeY);

  // Zoomed again, other components are another figure: it shows whole.
  QApplication::sendEvent(plot, &wheel);
  inPanel<QSpinBox>("ExplorerPcY")->setValue(3);
  plot->replot();
  EXPECT_TRUE(figure->view()->showsWhole());
  mouse(QEvent::MouseButtonDblClick, from, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(figure->view()->showsWhole());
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

// Choosing in one box the component the other box shows swaps the two: the
// request is always of two different components, and it is recorded.
TEST_F(Explorer, ChoosingTheOtherAxisComponentSwapsTheTwo) {
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  auto* across = inPanel<QSpinBox>("ExplorerPcX");
  auto* up = inPanel<QSpinBox>("ExplorerPcY");
  const std::string tail = " hulls=off ellipses=off flip-x=off flip-y=off\n";

  up->setValue(1);  // the component across shows
  EXPECT_EQ(across->value(), 2);
  EXPECT_EQ(up->value(), 1);
  EXPECT_EQ(panel()->request().pcX, 2);
  EXPECT_EQ(panel()->request().pcY, 1);
  const PlotAxes& axes = ui_->figures().all().at(3);
  EXPECT_EQ(axes.xLabel().rfind("PC2 (", 0), 0u) << axes.xLabel();
  EXPECT_EQ(axes.yLabel().rfind("PC1 (", 0), 0u) << axes.yLabel();
  std::string script = record();
  EXPECT_NE(script.find("\nmorphospace pcs=2,1" + tail), std::string::npos) << script;

  across->setValue(1);  // the component up shows
  EXPECT_EQ(across->value(), 1);
  EXPECT_EQ(up->value(), 2);
  script = record();
  const std::string back = "morphospace pcs=2,1" + tail + "morphospace pcs=1,2" + tail;
  EXPECT_NE(script.find(back), std::string::npos) << script;

  up->setValue(4);  // one that neither shows: only up changes
  EXPECT_EQ(across->value(), 1);
  EXPECT_EQ(panel()->request().pcY, 4);
  script = record();
  EXPECT_EQ(script.find("pcs=1,1"), std::string::npos) << script;
  EXPECT_EQ(script.find("pcs=2,2"), std::string::npos) << script;
}

// The specimens' points on screen in figure 3's plot, in pixels, in the
// order of the morphospace's scores.
std::vector<QPointF> specimenPixels(const QCustomPlot& plot, const ShapePca& pca) {
  std::vector<QPointF> out;
  for (Eigen::Index i = 0; i < pca.scores.rows(); ++i) {
    out.emplace_back(plot.xAxis->coordToPixel(pca.scores(i, 0)),
                     plot.yAxis->coordToPixel(pca.scores(i, 1)));
  }
  return out;
}

// The distance in pixels from p to the nearest of points other than skip.
double nearestOther(const std::vector<QPointF>& points, QPointF p, std::size_t skip) {
  double best = 1e300;
  for (std::size_t j = 0; j < points.size(); ++j) {
    if (j != skip) best = std::min(best, std::hypot(points[j].x() - p.x(), points[j].y() - p.y()));
  }
  return best;
}

// Hovering over a specimen's point names it as the scores' CSV file does,
// with its group; away from the points the panel names none. A name far
// longer than the panel is cut short, and the panel keeps its width. The
// preview's marks have a legend.
TEST_F(Explorer, HoveringAPointNamesItsSpecimen) {
  ScratchDir scratch{"morvane-explorer-hover"};
  const fs::path apes = scratch.path() / "apes";
  fs::copy(apesDir(), apes, fs::copy_options::recursive);
  const std::string longName =
      "gorf-a-file-name-far-longer-than-the-explorer-panel-is-wide-when-it-opens.txt";
  fs::rename(apes / "gorf.txt", apes / longName);
  {
    std::ofstream chain(apes / "long.chain");
    chain << longName << "\ngorm.txt\npanf.txt\npanm.txt\npongof.txt\npongom.txt\n";
  }
  loadApes(apes / "long.chain");
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  auto* named = inPanel<QLabel>("ExplorerSpecimen");
  ASSERT_NE(named, nullptr);

  // The legend of the preview's marks.
  auto* grandMean = inPanel<QLabel>("ExplorerLegendGrandMean");
  auto* shape = inPanel<QLabel>("ExplorerLegendShape");
  ASSERT_NE(grandMean, nullptr);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(grandMean->text(), QStringLiteral("Grand mean"));
  EXPECT_EQ(shape->text(), QStringLiteral("Shape shown"));
  for (const char* mark : {"ExplorerLegendGrandMeanMark", "ExplorerLegendShapeMark"}) {
    ASSERT_NE(inPanel<QLabel>(mark), nullptr) << mark;
    EXPECT_FALSE(inPanel<QLabel>(mark)->pixmap().isNull()) << mark;
  }

  FigureWindow* figure = ui_->figureWindow(3);
  QCustomPlot* plot = figure->axes();
  // The pointer over the figure alone (the offscreen platform moves it over
  // the first window there), the figure shown at its size.
  window()->hide();
  QCoreApplication::processEvents();
  plot->replot();
  const int panelWidth = panel()->width();
  const int figureWidth = figure->width();

  // The point of the long-named group that lies farthest from any other.
  const ShapePca& pca = *state().morphospace;
  const std::vector<QPointF> points = specimenPixels(*plot, pca);
  const QRect frame = plot->axisRect()->rect();
  std::size_t chosen = points.size();
  double room = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double d = nearestOther(points, points[i], i);
    if (pca.group[i] == 0 && frame.contains(points[i].toPoint()) && d > room) {
      chosen = i;
      room = d;
    }
  }
  ASSERT_LT(chosen, points.size());
  // The panel names a point within a few pixels of the pointer.
  ASSERT_GT(room, 16.0) << "no point stands apart";

  // Its label in the scores' CSV file: the first field of its row.
  std::istringstream csv(shapePcaScoresCsv(pca, state().names()));
  std::string line;
  for (std::size_t i = 0; i <= chosen + 1; ++i) std::getline(csv, line);
  const std::string id = line.substr(0, line.find(','));
  ASSERT_EQ(id, longName + ":" + std::to_string(pca.specimen[chosen]));

  QTest::mouseMove(plot, points[chosen].toPoint());
  const QString whole = QStringLiteral("Specimen %1, group 1 (%2)")
                            .arg(QString::fromStdString(id), QString::fromStdString(longName));
  EXPECT_EQ(named->toolTip(), whole);
  // Too long for the panel: cut short with an ellipsis.
  ASSERT_TRUE(named->text().endsWith(QChar(0x2026))) << named->text().toStdString();
  EXPECT_TRUE(whole.startsWith(named->text().chopped(1))) << named->text().toStdString();

  // Away from every point: none.
  QPoint away;
  bool found = false;
  for (int y = frame.top() + 2; y < frame.bottom() && !found; y += 4) {
    for (int x = frame.left() + 2; x < frame.right() && !found; x += 4) {
      away = QPoint(x, y);
      found = nearestOther(points, away, points.size()) > 20.0;
    }
  }
  ASSERT_TRUE(found);
  QTest::mouseMove(plot, away);
  EXPECT_EQ(named->text(), QStringLiteral("No specimen under the pointer"));
  EXPECT_FALSE(named->toolTip().contains(QStringLiteral(".txt:")))
      << named->toolTip().toStdString();

  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(panel()->width(), panelWidth);
  EXPECT_EQ(figure->width(), figureWidth);
}

// A specimen imported from a TPS file with an ID is named by it; one the file
// names not, by its row as the scores' CSV file labels it.
TEST_F(Explorer, HoveringAPointOfATpsFileNamesItsSpecimenByItsId) {
  ScratchDir scratch{"morvane-explorer-ids"};
  // Two groups of apes in one file; every third specimen without an ID.
  const Matrix& gorf = test_data::apeGroups()[0];
  const Matrix& panf = test_data::apeGroups()[2];
  Matrix rows(gorf.rows() + panf.rows(), gorf.cols());
  rows << gorf, panf;
  std::vector<std::string> ids;
  for (Eigen::Index r = 0; r < rows.rows(); ++r) {
    ids.push_back(r % 3 == 2 ? std::string() : "ape " + std::to_string(100 + r) + " adult");
  }
  const fs::path file = scratch.path() / "apes.tps";
  std::ofstream(file, std::ios::binary) << writeTps(ids, rows);
  ui_->queueDialogAnswer(file.string());
  trigger("actionImportLandmarks");
  ASSERT_EQ(state().count, 1) << consoleText().toStdString();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  auto* named = inPanel<QLabel>("ExplorerSpecimen");
  ASSERT_NE(named, nullptr);
  QCustomPlot* plot = ui_->figureWindow(3)->axes();
  window()->hide();
  QCoreApplication::processEvents();
  plot->replot();

  // Every point that stands apart, named by its ID or, without one, by its row.
  const ShapePca& pca = *state().morphospace;
  const std::vector<QPointF> points = specimenPixels(*plot, pca);
  const QRect frame = plot->axisRect()->rect();
  int byId = 0, byRow = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!frame.contains(points[i].toPoint()) || nearestOther(points, points[i], i) <= 16.0)
      continue;
    const std::string& id = ids[static_cast<std::size_t>(pca.specimen[i] - 1)];
    const std::string shown = id.empty() ? "apes.tps:" + std::to_string(pca.specimen[i]) : id;
    (id.empty() ? byRow : byId) += 1;
    QTest::mouseMove(plot, points[i].toPoint());
    EXPECT_EQ(named->toolTip().toStdString(), "Specimen " + shown + ", group 1 (apes.tps)");
  }
  EXPECT_GT(byId, 0);
  EXPECT_GT(byRow, 0);
  // The scores' CSV file labels them by their rows still.
  EXPECT_EQ(shapePcaScoresCsv(pca, state().names()).find("ape "), std::string::npos);
}

// The number after "PC1 " in the panel's words for the shape shown.
double acrossIn(const QString& where) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("PC1 ([-+0-9.eE]+),")).match(where);
  EXPECT_TRUE(m.hasMatch()) << where.toStdString();
  return m.captured(1).toDouble();
}

// The tick labels of the x axis in an SVG drawing of a figure, left to right:
// the numbers in the lowest row of text.
std::vector<double> xTickLabels(const std::string& svg) {
  struct Label {
    double x, y, value;
  };
  std::vector<Label> numbers;
  const QRegularExpression text(
      QStringLiteral("<text x=\"([^\"]+)\" y=\"([^\"]+)\"[^>]*>([^<]*)</text>"));
  for (auto it = text.globalMatch(QString::fromStdString(svg)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    bool number = false;
    const double value = m.captured(3).trimmed().replace(QChar(0x2212), u'-').toDouble(&number);
    if (number) numbers.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), value});
  }
  double lowest = -1e300;
  for (const Label& l : numbers) lowest = std::max(lowest, l.y);
  std::vector<Label> row;
  for (const Label& l : numbers) {
    if (std::abs(l.y - lowest) < 1.0) row.push_back(l);
  }
  std::sort(row.begin(), row.end(), [](const Label& a, const Label& b) { return a.x < b.x; });
  std::vector<double> out;
  for (const Label& l : row) out.push_back(l.value);
  return out;
}

// A reversed axis runs high to low over the true scores: the model keeps
// them, the window and its SVG drawing put the highest at the left, the
// pointer reads the score under it and the panel's highest is the shape at
// the highest score.
TEST_F(Explorer, AReversedAxisRunsHighToLowOverTheTrueScores) {
  ScratchDir scratch{"morvane-explorer-reversed"};
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  inPanel<QPushButton>("ExplorerXHigh")->click();
  const std::vector<double> highest = panel()->shapeAxes().series().back().x;
  const QString highestWhere = inPanel<QLabel>("ExplorerWhere")->text();

  inPanel<QCheckBox>("ExplorerFlipX")->setChecked(true);
  const ShapePca pca = *state().morphospace;
  const double top = pca.scores.col(0).maxCoeff();
  const PlotAxes& axes = ui_->figures().all().at(3);
  EXPECT_TRUE(axes.isXReversed());
  EXPECT_FALSE(axes.isYReversed());
  ASSERT_FALSE(axes.series().empty());
  ASSERT_FALSE(axes.series()[0].x.empty());
  EXPECT_EQ(axes.series()[0].x[0], pca.scores(0, 0));

  // On screen the left edge has the highest value; up still counts up.
  QCustomPlot* plot = ui_->figureWindow(3)->axes();
  plot->replot();
  EXPECT_TRUE(plot->xAxis->rangeReversed());
  EXPECT_FALSE(plot->yAxis->rangeReversed());
  const QRect frame = plot->axisRect()->rect();
  EXPECT_GT(plot->xAxis->pixelToCoord(frame.left()), plot->xAxis->pixelToCoord(frame.right()));
  EXPECT_LT(plot->xAxis->coordToPixel(top), plot->xAxis->coordToPixel(0.0));

  // The pointer reads the true score under it: higher at the left.
  auto mouse = [plot](QEvent::Type type, QPointF p, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, plot->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
  };
  mouse(QEvent::MouseMove, QPointF(frame.left() + 12, frame.center().y()), Qt::NoButton,
        Qt::NoButton);
  const double atLeft = acrossIn(inPanel<QLabel>("ExplorerWhere")->text());
  mouse(QEvent::MouseMove, QPointF(frame.right() - 12, frame.center().y()), Qt::NoButton,
        Qt::NoButton);
  const double atRight = acrossIn(inPanel<QLabel>("ExplorerWhere")->text());
  EXPECT_GT(atLeft, atRight);

  // Across highest: the shape at the highest score, as before the axis turned.
  inPanel<QPushButton>("ExplorerXHigh")->click();
  EXPECT_EQ(inPanel<QLabel>("ExplorerWhere")->text(), highestWhere);
  EXPECT_DOUBLE_EQ(acrossIn(highestWhere), QString::number(top, 'g', 4).toDouble());
  EXPECT_EQ(panel()->shapeAxes().series().back().x, highest);

  // A drag still moves the data with the pointer.
  const QPointF from = frame.center();
  const double underPointer = plot->xAxis->pixelToCoord(from.x());
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, from + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, from + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR(plot->xAxis->pixelToCoord(from.x() + 40), underPointer,
              1e-6 * plot->xAxis->range().size());

  // The SVG drawing has its largest x tick label at the left.
  const fs::path svg = scratch.path() / "reversed.svg";
  ui_->writeFigure(axes, svg.string(), FigureFormat::kSvg);
  const std::vector<double> ticks = xTickLabels(readFile(svg));
  ASSERT_GE(ticks.size(), 2u) << readFile(svg).substr(0, 2000);
  EXPECT_GT(ticks.front(), ticks.back());
  EXPECT_TRUE(std::is_sorted(ticks.rbegin(), ticks.rend()));
}

// A window session with the explorer, saved and replayed by the runner,
// writes the same CSV files and the same drawing of the morphospace, its
// reversed axis included.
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
  inPanel<QCheckBox>("ExplorerFlipX")->setChecked(true);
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

// Once figure 3 and its panel have gone (closed from the figure's menu, the
// groups cleared and loaded again), the menu entry shows the first two
// components: the record replays, and the report of the session is written.
TEST_F(Explorer, AfterItsFigureClosesTheEntryShowsTheFirstTwoComponents) {
  ScratchDir scratch{"morvane-explorer-closed"};
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  inPanel<QSpinBox>("ExplorerPcY")->setValue(3);
  ui_->figureWindow(3)->findChild<QAction*>(QStringLiteral("actionFigureClose"))->trigger();
  window()->setConfirm([](const QString&) { return true; });  // clear all groups: yes
  fire("MorvaneSwitch('Clear')");
  ASSERT_EQ(state().count, 0);
  loadApes();
  window()->console()->clear();
  trigger("actionMorphospace");
  EXPECT_TRUE(consoleText().isEmpty()) << consoleText().toStdString();
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->request(), MorphospaceRequest{});
  EXPECT_EQ(ui_->figures().all().at(3).yLabel().rfind("PC2 (", 0), 0u);
  const std::string script = record();
  const std::string last = "morphospace pcs=1,2 hulls=off ellipses=off flip-x=off flip-y=off\n";
  EXPECT_EQ(script.rfind(last), script.size() - last.size()) << script;
  EXPECT_EQ(script.find("pcs=0"), std::string::npos) << script;

  ui_->queueDialogAnswer(scratch.file("closed.html"));
  trigger("actionExportReport");
  EXPECT_TRUE(fs::exists(scratch.path() / "closed.html")) << consoleText().toStdString();
  std::string said;
  EXPECT_EQ(saveAndReplay(scratch.path(), scratch.path() / "replay", &said), 0) << said;
}

// After Clear all groups (or a load) the open explorer explores nothing of
// the groups that are gone: it says the groups have changed, its controls
// are off and the pointer shows no shape, until the morphospace runs again.
TEST_F(Explorer, AfterTheGroupsChangeTheOpenExplorerSaysSo) {
  loadApes();
  trigger("actionMorphospace");
  ASSERT_NE(panel(), nullptr);
  EXPECT_FALSE(panel()->stale());
  trigger("actionMorphospace");  // the same groups again: still current
  EXPECT_FALSE(panel()->stale());
  window()->setConfirm([](const QString&) { return true; });  // clear all groups: yes
  fire("MorvaneSwitch('Clear')");
  ASSERT_EQ(state().count, 0);
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->stale());
  EXPECT_FALSE(inPanel<QSpinBox>("ExplorerPcX")->isEnabled());
  const std::uint64_t shape = panel()->shapeAxes().revision();
  QCustomPlot* plot = ui_->figureWindow(3)->axes();
  panel()->pointAt(*plot, plot->axisRect()->rect().center());
  EXPECT_EQ(panel()->shapeAxes().revision(), shape);
  loadApes();
  EXPECT_TRUE(panel()->stale());
  trigger("actionMorphospace");
  EXPECT_FALSE(panel()->stale());
  EXPECT_TRUE(inPanel<QSpinBox>("ExplorerPcX")->isEnabled());
}

// Without groups, the morphospace is refused in the window's words, and
// nothing is drawn; a CSV path that cannot be written is an error message and
// writes nothing.
TEST_F(Explorer, BadInputIsRefusedAndChangesNothing) {
  trigger("actionMorphospace");
  EXPECT_EQ(ui_->figureWindow(3), nullptr);
  EXPECT_TRUE(window()->statusBar()->currentMessage().contains(QStringLiteral("failed")))
      << window()->statusBar()->currentMessage().toStdString();
  EXPECT_TRUE(consoleText().contains(QStringLiteral("none is loaded")))
      << consoleText().toStdString();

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

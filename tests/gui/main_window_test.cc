// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: reading the plot through the View menu's options, Clear
// plot, the styling commands over every series, the plot's share of a wider
// window and the watch during exports; and the results box under the
// keyboard and at the window's default size: Tab moves on without typing into
// the report, and a long report line wraps instead of hiding behind a scroll
// bar, while the saved file keeps it whole.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <qcustomplot.h>

#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

using Window = WindowFixture<>;

QAction* viewEntry(MainWindow* w, const char* name) {
  auto* action = w->findChild<QAction*>(QString::fromLatin1(name));
  EXPECT_NE(action, nullptr) << name;
  return action;
}

std::vector<std::string> curveNames(QCustomPlot* plot) {
  std::vector<std::string> names;
  for (QCPCurve* c : curves(plot)) names.push_back(c->name().toStdString());
  return names;
}

std::vector<std::string> legendNames(QCustomPlot* plot) {
  std::vector<std::string> names;
  for (int i = 0; i < plot->legend->itemCount(); ++i) {
    if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(i))) {
      names.push_back(item->plottable()->name().toStdString());
    }
  }
  return names;
}

std::vector<std::string> numbersShown(QCustomPlot* plot) {
  std::vector<std::string> texts;
  for (int i = 0; i < plot->itemCount(); ++i) {
    if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) {
      texts.push_back(text->text().toStdString());
    }
  }
  return texts;
}

// The six apes superimposed on their grand mean, then group 2 shown over them.
class ViewMenu : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    ui_->queueDialogAnswer(apesDir() + "groups.chain");
    fire("MorvaneSwitch('LoadFileList')");
    fire("MorvaneSwitch('ComputeGrand')");
    ui_->setString("Active1Box", ControlText::text("2"));
    fire("MorvaneSwitch('ShowData1')");
  }
  QCustomPlot* plot() { return window()->axes(); }
};

TEST_F(ViewMenu, AllOffDrawsTheModelAsItIs) {
  EXPECT_EQ(curveNames(plot()),
            (std::vector<std::string>{"all 6 groups, superimposed", "grand mean", "gorm.txt"}));
  EXPECT_FALSE(plot()->legend->visible());
  EXPECT_TRUE(numbersShown(plot()).empty());
  EXPECT_FALSE(plot()->xAxis->visible());  // the shapes are drawn without axes
}

TEST_F(ViewMenu, EachOptionAddsToThePlotAndLeavesTheModelAlone) {
  const PlotAxes& model = ui_->gca();
  const std::size_t seriesBefore = model.series().size();
  const std::uint64_t revision = ui_->gca().revision();

  viewEntry(window(), "actionViewLegend")->setChecked(true);
  EXPECT_TRUE(plot()->legend->visible());
  EXPECT_EQ(legendNames(plot()),
            (std::vector<std::string>{"all 6 groups, superimposed", "grand mean", "gorm.txt"}));

  viewEntry(window(), "actionViewNumbers")->setChecked(true);
  EXPECT_EQ(numbersShown(plot()),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));

  viewEntry(window(), "actionViewMeansOnTop")->setChecked(true);
  EXPECT_EQ(curveNames(plot()),
            (std::vector<std::string>{"all 6 groups, superimposed", "gorm.txt", "grand mean"}));

  viewEntry(window(), "actionViewScale")->setChecked(true);
  EXPECT_TRUE(plot()->xAxis->visible());
  EXPECT_TRUE(plot()->xAxis->tickLabels());
  EXPECT_TRUE(plot()->yAxis->tickLabels());

  EXPECT_EQ(model.series().size(), seriesBefore);
  EXPECT_EQ(model.revision(), revision);
  EXPECT_FALSE(model.isVisible());

  // The next drawing keeps them; switched off, the plot is the model again.
  ui_->setString("Active2Box", ControlText::text("1"));
  fire("MorvaneSwitch('ShowData2')");
  EXPECT_EQ(legendNames(plot()).size(), 4u);
  for (const char* name :
       {"actionViewLegend", "actionViewNumbers", "actionViewMeansOnTop", "actionViewScale"}) {
    viewEntry(window(), name)->setChecked(false);
  }
  EXPECT_FALSE(plot()->legend->visible());
  EXPECT_TRUE(numbersShown(plot()).empty());
  EXPECT_EQ(curveNames(plot()).back(), "gorf.txt");  // group 1 of the second box
  EXPECT_FALSE(plot()->xAxis->visible());
}

// Two groups shown one after the other as the second active group are both
// drawn red; with the legend on they are told apart.
TEST_F(ViewMenu, TheLegendTellsTheGroupsOfOneSlotApart) {
  for (const char* group : {"1", "3"}) {
    ui_->setString("Active2Box", ControlText::text(group));
    fire("MorvaneSwitch('ShowData2')");
  }
  ASSERT_EQ(curveNames(plot()).size(), 5u);
  viewEntry(window(), "actionViewLegend")->setChecked(true);
  const std::vector<QCPCurve*> drawn = curves(plot());
  std::set<QRgb> colours;
  for (std::size_t i : {0u, 2u, 3u, 4u}) {  // the specimens: all but the grand mean
    colours.insert(drawn[i]->scatterStyle().pen().color().rgb());
  }
  EXPECT_EQ(colours.size(), 4u);
  EXPECT_EQ(drawn[1]->scatterStyle().pen().color(), QColor::fromRgbF(0.75f, 0.0f, 0.75f));
  const std::vector<std::string> names = legendNames(plot());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names.size(), 5u);

  // The same group shown again is not named twice.
  ui_->setString("Active2Box", ControlText::text("1"));
  fire("MorvaneSwitch('ShowData2')");
  EXPECT_EQ(legendNames(plot()).size(), 5u);
  EXPECT_EQ(curves(plot()).back()->scatterStyle().pen().color(),
            curves(plot())[3]->scatterStyle().pen().color());
}

// The digit data superimposed: the grand mean is drawn last in any case, so
// drawing the means last alone showed nothing.
TEST_F(Window, MeansAboveSpecimensShowsOnTheDigitData) {
  ui_->queueDialogAnswer(std::string(MORVANE_EXAMPLES_DIR) + "/data/digit3/groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  QCustomPlot* plot = window()->axes();
  ASSERT_EQ(curveNames(plot).back(), "grand mean");
  const QImage plain = plot->toPixmap(500, 400).toImage();
  const double size = curves(plot).back()->scatterStyle().size();

  viewEntry(window(), "actionViewMeansOnTop")->setChecked(true);
  ASSERT_EQ(curveNames(plot).back(), "grand mean");
  EXPECT_DOUBLE_EQ(curves(plot).back()->scatterStyle().size(), 2.0 * size);
  EXPECT_NE(plot->toPixmap(500, 400).toImage(), plain);
  EXPECT_TRUE(viewEntry(window(), "actionViewMeansOnTop")->statusTip().contains("larger"));

  viewEntry(window(), "actionViewMeansOnTop")->setChecked(false);
  EXPECT_EQ(plot->toPixmap(500, 400).toImage(), plain);
}

// What is copied or exported from the main plot is what the window shows.
TEST_F(ViewMenu, ExportsShowTheViewOptions) {
  const auto copiedSvg = [this] {
    fire("CopyBigImage(gcf)");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data == nullptr ? QByteArray() : data->data(QStringLiteral("image/svg+xml"));
  };
  EXPECT_FALSE(copiedSvg().contains("gorm.txt"));
  viewEntry(window(), "actionViewLegend")->setChecked(true);
  EXPECT_TRUE(copiedSvg().contains("gorm.txt"));
  EXPECT_EQ(window()->statusBar()->currentMessage(), QStringLiteral("Plot copied"));
}

// The options are the user's: a new window starts with them as they were left.
TEST_F(ViewMenu, AreRememberedForTheNextSession) {
  viewEntry(window(), "actionViewLegend")->setChecked(true);
  QtUi next;
  EXPECT_TRUE(next.window()->viewOptions().legend);
  EXPECT_FALSE(next.window()->viewOptions().scale);
}

// View > Replicate histograms: off at first; once on, a bootstrap from the
// menu draws its replicates in figure 6; the record says when it was turned
// on and off, and the runner replays the same reports and figure.
TEST_F(ViewMenu, ReplicateHistogramsAreAFigureOfTheirOwnWhenAsked) {
  ScratchDir scratch{"morvane-replicates"};
  QAction* entry = viewEntry(window(), "actionViewReplicates");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->isChecked());
  loadGroup("gorf.txt");
  fire("MorvaneSwitch('BootRMSMean')");
  EXPECT_EQ(ui_->figureWindow(6), nullptr);

  entry->setChecked(true);
  fire("MorvaneSwitch('BootRMSMean')");
  const std::string first = ui_->getString("ResultsBox").first();
  FigureWindow* shown = ui_->figureWindow(6);
  ASSERT_NE(shown, nullptr);
  const PlotAxes& figure = ui_->figures().all().at(6);
  ASSERT_EQ(figure.panels().size(), 1u);
  const int group = std::stoi(ui_->getString("Active1Box").first());
  EXPECT_EQ(figure.title(), "Replicates: Disparity of group " + std::to_string(group) + " (" +
                                state().name(group) + "), 100 bootstraps");
  EXPECT_EQ(shown->findChild<QCustomPlot*>()->axisRectCount(), 1);
  EXPECT_TRUE(QSettings().value(QStringLiteral("view/actionViewReplicates")).toBool());

  entry->setChecked(false);
  const std::uint64_t revision = figure.revision();
  fire("MorvaneSwitch('BootRMSMean')");
  EXPECT_EQ(figure.revision(), revision);

  const std::string script = steps_->record()->text(".", "session.morvane");
  const std::size_t on = script.find("\nreplicates on\nBootRMSMean\n");
  const std::size_t off = script.find("\nreplicates off\nBootRMSMean\n");
  ASSERT_NE(on, std::string::npos) << script;
  EXPECT_LT(on, off) << script;
  EXPECT_EQ(script.find("replicates"), on + 1) << script;

  steps_->saveRecord((scratch.path() / "session.morvane").string());
  std::ostringstream out, err;
  BatchOptions options;
  options.script = (scratch.path() / "session.morvane").string();
  options.seed = steps_->record()->seed();
  options.plotsDir = (scratch.path() / "plots").string();
  ASSERT_EQ(runBatch(options, out, err, inProcessDrawing()), 0) << err.str();
  EXPECT_NE(out.str().find(first), std::string::npos) << out.str();
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "plots" / "figure6.svg"));
}

TEST_F(ViewMenu, ClearPlotEmptiesThePlotAndKeepsTheGroups) {
  QAction* clear = viewEntry(window(), "actionClearPlot");
  clear->trigger();
  EXPECT_TRUE(ui_->gca().series().empty());
  EXPECT_EQ(plot()->plottableCount(), 0);
  EXPECT_EQ(state().count, 6);
  EXPECT_TRUE(state().hasGrandMean());
  EXPECT_EQ(window()->statusBar()->currentMessage(), QStringLiteral("Plot cleared"));
  const std::string script = steps_->record()->text("/", "s.morvane");
  EXPECT_NE(script.find("\ncall cla gca\n"), std::string::npos) << script;
}

// The styling commands reach every marker series of the plot, the overlays
// drawn before the latest one included.
TEST_F(ViewMenu, StylingCommandsChangeEverySeries) {
  ASSERT_EQ(curves(plot()).size(), 3u);
  fire("setsymbolfill(gca, 1)");
  fire("incrementsymbolsize(gca, 1)");
  for (const Series& s : std::as_const(ui_->gca()).series()) {
    EXPECT_TRUE(s.markerFilled) << s.label;
    EXPECT_EQ(s.markerSize, 4.0) << s.label;
  }
  for (QCPCurve* c : curves(plot())) {
    EXPECT_EQ(c->scatterStyle().brush().style(), Qt::SolidPattern) << c->name().toStdString();
  }
}

TEST_F(Window, TheViewMenuSitsBeforeToolsWithUniqueLetters) {
  auto* view = window()->findChild<QMenu*>(QStringLiteral("menuView"));
  ASSERT_NE(view, nullptr);
  const QList<QAction*> bar = window()->menuBar()->actions();
  const qsizetype at = bar.indexOf(view->menuAction());
  ASSERT_GE(at, 0);
  EXPECT_EQ(bar.value(at + 1)->text().remove(QLatin1Char('&')), QStringLiteral("Tools"));
}

// Widening the window widens the plot as well as the results.
TEST_F(Window, AWiderWindowWidensThePlot) {
  ui_->openMainWindow();
  window()->resize(900, 650);
  QApplication::processEvents();
  const int plotBefore = window()->axes()->width();
  const int resultsBefore = window()->findChild<QWidget*>(QStringLiteral("ResultsBox"))->width();
  window()->resize(1400, 650);
  QApplication::processEvents();
  EXPECT_GT(window()->axes()->width(), plotBefore + 100);
  EXPECT_GT(window()->findChild<QWidget*>(QStringLiteral("ResultsBox"))->width(),
            resultsBefore + 100);
}

// A window that notes the pointer while the plot is written.
class ExportWatchUi : public QtUi {
 public:
  void writeEps(const PlotAxes& axes, const std::string& path) override {
    shapeWhileWriting = overrideShape();
    QtUi::writeEps(axes, path);
  }
  int shapeWhileWriting = -2;
};

using ExportWatch = WindowFixture<ExportWatchUi>;

TEST_F(ExportWatch, TheWatchShowsWhileThePlotIsWritten) {
  loadGroup("gorf.txt");
  ScratchDir dir;
  ui_->queueDialogAnswer(dir.file("plot.eps"));
  fire("CopyImageEPS(gcf)");
  EXPECT_EQ(ui_->shapeWhileWriting, int(Qt::WaitCursor));
  EXPECT_EQ(overrideShape(), -1);
  EXPECT_EQ(window()->statusBar()->currentMessage(), QStringLiteral("Plot saved as plot.eps"));
}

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
  window()->findChild<QAction*>(QStringLiteral("actionEditResults"))->setChecked(true);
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

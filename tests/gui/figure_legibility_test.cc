// SPDX-License-Identifier: GPL-3.0-or-later
// The figures read clearly in their windows and as exported: the tick labels
// of the replicate histograms' many panels keep apart, and the legends of the
// deformation grid (figure 4) and of the specimen rarefaction (figure 5)
// cover none of what is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/replicates_plot.h"
#include "app/step_table.h"
#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "plot_checks.h"

namespace morvane::gui::testing {
namespace {

// A figure drawn as the exports draw it (figure_export.cc): an AxesView
// building the model on a hidden plot of the given size, laid out by one
// replot.
class DrawnPlot {
 public:
  DrawnPlot(const PlotAxes& axes, QSize size) {
    plot_.resize(size);
    plot_.setViewport(QRect(QPoint(0, 0), size));
    auto* view = new AxesView(&plot_);  // owned by plot_
    view->build(axes);
    plot_.replot(QCustomPlot::rpImmediateRefresh);
  }
  QCustomPlot& plot() { return plot_; }

 private:
  QCustomPlot plot_;
};

class LegibleFigures : public WindowFixture<> {
 protected:
  void loadApes() {
    ui_->queueDialogAnswer(apesDir() + "groups.chain");
    fire("MorvaneSwitch('LoadFileList')");
    ASSERT_EQ(state().count, 6);
  }

  // Runs a script line that names no file, then draws the figures.
  void run(const std::string& line) {
    const auto noFile = [&line](const std::string& written) {
      ADD_FAILURE() << line << " names a file: " << written;
      return FileChoice{};
    };
    const StepOutcome outcome = session_->run(parseStep(line, LinePaths{noFile, noFile}));
    ASSERT_TRUE(outcome.ranToEnd()) << line << ": " << outcome.failure;
    ui_->plotsChanged();
  }

  // The window of figure n, laid out at its size.
  QCustomPlot& shown(int n) {
    QCustomPlot* plot = ui_->axesWidget(n);
    EXPECT_NE(plot, nullptr) << "figure " << n;
    plot->replot(QCustomPlot::rpImmediateRefresh);
    return *plot;
  }
};

// The 15 pairs of the six ape groups, each a panel of about 190 by 70 pixels
// at the export size: five ticks a side made labels such as 0.0005 and 0.001
// run into each other, and six of 0 to 125 stand on top of each other.
TEST_F(LegibleFigures, TheTickLabelsOfManyPanelsKeepApart) {
  ASSERT_NO_FATAL_FAILURE(loadApes());
  ui_->figures().showReplicates(true);
  ASSERT_NO_FATAL_FAILURE(run("compare-disparity metric=pv permutations=999"));
  const PlotAxes& figure = ui_->figures().figure(kReplicatesFigure);
  ASSERT_EQ(figure.panels().size(), 15u);

  struct Case {
    const char* name;
    QSize size;  // empty: the figure's window, at the size it opened with
  };
  const Case cases[] = {
      {"the figure's window", {}},
      {"an export", kExportSize},
      {"a small window", {560, 440}},
      {"a large window", {1400, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> overlaps;
    if (c.size.isEmpty()) {
      QCustomPlot& plot = shown(kReplicatesFigure);
      EXPECT_EQ(plot.axisRectCount(), 15);
      overlaps = overlappingTickLabels(plot);
    } else {
      DrawnPlot drawn(figure, c.size);
      EXPECT_EQ(drawn.plot().axisRectCount(), 15);
      overlaps = overlappingTickLabels(drawn.plot());
      // Every panel keeps at least two labelled ticks a side.
      for (QCPAxisRect* rect : drawn.plot().axisRects()) {
        for (QCPAxis* axis : {rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft)}) {
          int within = 0;
          for (double tick : axis->tickVector()) within += axis->range().contains(tick) ? 1 : 0;
          EXPECT_GE(within, 2);
        }
      }
    }
    std::string said;
    for (const std::string& o : overlaps) said += o + "\n";
    EXPECT_TRUE(overlaps.empty()) << said;
  }
}

// Figure 4's grid fills its corners with lines, figure 5's curves and ranges
// reach into every corner: the legend covers no marker and no line, in the
// window and in an export.
TEST_F(LegibleFigures, TheLegendsOfTheGridAndTheRarefactionCoverNothing) {
  ASSERT_NO_FATAL_FAILURE(loadApes());
  fire("MorvaneSwitch('ComputeGrand')");
  struct Case {
    const char* line;
    int figure;
  };
  const Case cases[] = {
      {"deformation-grid group=1 magnification=3", 4},
      {"rarefy-specimens metric=pv draws=200 sizes=all", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_NO_FATAL_FAILURE(run(c.line));
    const PlotAxes& figure = ui_->figures().figure(c.figure);
    ASSERT_TRUE(figure.showsLegend());
    QCustomPlot& window = shown(c.figure);
    ASSERT_TRUE(window.legend->visible());
    EXPECT_EQ(coveredByLegend(window), 0) << "in the window";
    DrawnPlot exported(figure, kExportSize);
    ASSERT_TRUE(exported.plot().legend->visible());
    EXPECT_EQ(coveredByLegend(exported.plot()), 0) << "in an export";
  }
}

}  // namespace
}  // namespace morvane::gui::testing

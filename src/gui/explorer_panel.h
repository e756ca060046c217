// SPDX-License-Identifier: GPL-3.0-or-later
// The morphospace explorer's panel beside figure 3: the components shown,
// hulls, ellipses and reversed axes (each change a step of the session), and
// the shape under the pointer: its landmarks over the grand mean's, and the
// deformation grid from the grand mean onto it, magnified as the user sets,
// with a legend of its marks; and the specimen whose point is under the
// pointer. Buttons show the shapes at each axis' lowest and highest score.
// The panel keeps its width whatever its labels say: a text too long for it
// is cut short with an ellipsis, and shown whole in the label's tooltip.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/morphospace_explorer.h"
#include "display/plot.h"
#include "morphospace/shape_pca.h"

class QCheckBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace morvane::gui {

class AxesView;

class ExplorerPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ExplorerPanel(QWidget* parent = nullptr);

  // The morphospace shown and how it is shown; groupNames: the groups' file
  // names, in the order of pca.group's numbers; specimenIds: per group, its
  // specimens' IDs in their file (none for a group without). The controls
  // take request's settings without asking for a step. Choosing in one
  // component's box the component the other shows swaps the two.
  void show(const ShapePca& pca, const MorphospaceRequest& request,
            std::vector<std::string> groupNames,
            std::vector<std::vector<std::string>> specimenIds = {});
  const MorphospaceRequest& request() const { return request_; }
  // Whether the loaded groups have changed since the morphospace shown was
  // computed: stale, the panel says so and explores nothing (its controls
  // off, the pointer ignored) until a morphospace is shown again.
  void setStale(bool stale);
  bool stale() const { return stale_; }

  // A change of the controls: the morphospace to show instead.
  void setStepHandler(std::function<void(const MorphospaceRequest&)> handler) {
    step_ = std::move(handler);
  }

  // The shape at scores (x, y) on the two components shown, the true scores
  // whichever way the axes run: drawn in the panel.
  void showShapeAt(double x, double y);
  // The pointer at pixel of morphospace, the plot of figure 3 showing this
  // panel's morphospace: the shape at the scores there, and the specimen whose
  // point lies nearest, if one is within a few pixels. Outside the axis
  // rectangle nothing changes.
  void pointAt(const QCustomPlot& morphospace, QPointF pixel);
  // A specimen by its ID in its file, or else as the scores' CSV file labels
  // it, "FILE:N" (N its row in its group); and its group: "gor 12, group 1
  // (gorf.tps)", "gorf.txt:12, group 1 (gorf.txt)".
  QString specimenText(std::size_t row) const;
  // The plot of the shape and its grid, and what it holds.
  QCustomPlot* shapePlot() const { return plot_; }
  const PlotAxes& shapeAxes() const { return axes_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  // changed: the component box the user set, if any.
  void controlsChanged(const QSpinBox* changed);
  void showExtreme(int axis, bool highest);
  void showSpecimen(std::optional<std::size_t> row);
  // text in label, cut short to its width; the whole text in its tooltip.
  void setElided(QLabel* label, const QString& text);
  // The marks of the legend, drawn as the shape plot draws its series.
  void drawLegendMarks();

  MorphospaceRequest request_;
  std::optional<ShapePca> pca_;
  std::vector<std::string> groupNames_;
  std::vector<std::vector<std::string>> specimenIds_;
  bool settingControls_ = false;
  bool stale_ = false;
  std::function<void(const MorphospaceRequest&)> step_;

  QSpinBox* pcX_;
  QSpinBox* pcY_;
  QCheckBox* hulls_;
  QCheckBox* ellipses_;
  QCheckBox* flipX_;
  QCheckBox* flipY_;
  QDoubleSpinBox* magnification_;
  QLabel* where_;
  QLabel* specimenLabel_;
  QLabel* grandMeanMark_;
  QLabel* shapeMark_;
  QCustomPlot* plot_;
  AxesView* view_;
  PlotAxes axes_;
};

}  // namespace morvane::gui

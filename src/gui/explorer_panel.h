// SPDX-License-Identifier: GPL-3.0-or-later
// The morphospace explorer's panel beside figure 3: the components shown,
// hulls, ellipses and reversed axes (each change a step of the session), and
// the shape under the pointer: its landmarks over the grand mean's, and the
// deformation grid from the grand mean onto it, magnified as the user sets.
// Buttons show the shapes at each axis' lowest and highest score.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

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

  // The morphospace shown and how it is shown. The controls take request's
  // settings without asking for a step.
  void show(const ShapePca& pca, const MorphospaceRequest& request);
  const MorphospaceRequest& request() const { return request_; }

  // A change of the controls: the morphospace to show instead.
  void setStepHandler(std::function<void(const MorphospaceRequest&)> handler) {
    step_ = std::move(handler);
  }

  // The shape at scores (x, y) on the two components shown, the true scores
  // whichever way the axes run: drawn in the panel.
  void showShapeAt(double x, double y);
  // The plot of the shape and its grid, and what it holds.
  QCustomPlot* shapePlot() const { return plot_; }
  const PlotAxes& shapeAxes() const { return axes_; }

 private:
  void controlsChanged();
  void showExtreme(int axis, bool highest);

  MorphospaceRequest request_;
  std::optional<ShapePca> pca_;
  bool settingControls_ = false;
  std::function<void(const MorphospaceRequest&)> step_;

  QSpinBox* pcX_;
  QSpinBox* pcY_;
  QCheckBox* hulls_;
  QCheckBox* ellipses_;
  QCheckBox* flipX_;
  QCheckBox* flipY_;
  QDoubleSpinBox* magnification_;
  QLabel* where_;
  QCustomPlot* plot_;
  AxesView* view_;
  PlotAxes axes_;
};

}  // namespace morvane::gui

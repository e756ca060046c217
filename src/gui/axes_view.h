// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the plot model with QCustomPlot.
//
// An AxesView shows one PlotAxes in one QCustomPlot widget: every Series
// becomes a QCPCurve (a curve keeps the order of its points, so a polyline is
// drawn as given), the axes follow the model's visibility, limits, aspect,
// direction and title. The ranges are set after every layout, for the plot's
// present size: with axis equal one range is widened so that one unit has the
// same length in pixels on both axes, whatever the widget's shape, and no
// data is cut off.
//
// The View options only add to this: with the legend on, every group of
// specimens has a colour of its own; with the means on top, the means and the
// grand mean are drawn last, larger and on a white outline. A legend (the View
// option's or the figure's own) never hides what is drawn: it sits in the
// first corner where it covers no marker and no line, or else outside the
// axis rectangle, above it or at its right.
//
// A figure of panels (PlotAxes::panels) shows each panel in an axis rectangle
// of its own, in a grid under the figure's title, with the ranges of its
// limits and no more ticks than its labels have room for; the View options
// and the navigation leave such a figure alone.
//
// A navigable view lets the user look closer: the wheel zooms about the
// pointer, a drag with the left button pans, a double click shows the whole
// figure again. That is the view's alone: exports and copies are drawn from
// the model, the whole figure, and a new content shows whole.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcustomplot.h>

#include "display/plot.h"
#include "display/view_options.h"
#include "gui/series_looks.h"

namespace morvane::gui {

class AxesView : public QObject {
  Q_OBJECT

 public:
  // The view draws into plot, which it does not own.
  explicit AxesView(QCustomPlot* plot);

  // Replaces everything shown by the content of axes and replots.
  void draw(const PlotAxes& axes);

  // The View options for the next draw or build.
  void setOptions(const ViewOptions& options) { options_ = options; }
  const ViewOptions& options() const { return options_; }

  // Draws axes without replotting (for export, which paints by itself).
  void build(const PlotAxes& axes);

  QCustomPlot* plot() const { return plot_; }

  // Takes the wheel, drags and double clicks on the plot for zoom and pan.
  void setNavigable(bool on);
  // Moves what is shown as a drag of (dx, dy) pixels would; zooms by factor
  // (below 1 closer) about a point of the plot, in pixels; shows the whole
  // figure again. Each sets the ranges at once and queues a replot.
  void panBy(double dx, double dy);
  void zoomAt(QPointF pixel, double factor);
  void showWhole();
  bool showsWhole() const { return !view_.moved; }

 private:
  // Sets the ranges for the axis rectangle's present size and places the
  // legend (after each layout).
  void fitRanges();
  void fitToAxisRect();
  // The layout's three passes again, after the legend moved.
  void layOutAgain();
  void setTitle(const QString& title);
  void addCurve(const Series& s);
  QCPCurve* addCurve(const Series& s, QCPAxis* x, QCPAxis* y);
  // The figure of panels, in place of the plot's own axis rectangle, which
  // leaves the layout while they show and comes back with removePanels.
  void buildPanels(const PlotAxes& axes);
  // A panel in cell; its labelled series join legend (if any) unless a series
  // of that label is listed already.
  void addPanel(const PlotAxes& panel, QCPLayoutGrid* cell, QCPLegend* legend,
                std::set<std::string>& listed);
  void removePanels();
  bool showsPanels() const { return !panels_.isNull(); }
  void addLandmarkNumbers(const Series& s);
  void showLegend(bool on);
  // Puts the legend where it hides nothing drawn, for the ranges in force
  // (legend_placement.h): in a corner of the axis rectangle or else outside
  // it, in outside_; true when it went outside (the plot is to be laid out
  // again).
  bool placeLegend();
  // The legend back in its corner of the axis rectangle, if it was outside
  // (then true).
  bool bringLegendInside();
  // The ticks of every panel thinned to what their labels have room for
  // (panel_ticks.h). After every layout, for the panels' sizes.
  void thinPanelTicks();

  // Works out the look of each series of the next build, drawn in this order.
  void planLooks(const std::vector<const Series*>& order);
  SeriesLook lookOf(const Series& s) const;

  // What the user zoomed and panned to: the centre shown, and the data units
  // per pixel as a multiple of those that show the whole figure.
  struct View {
    bool moved = false;
    double cx = 0.0;
    double cy = 0.0;
    double zoom = 1.0;
  };
  // Starts a view of its own from what is shown, if it has none.
  void takeView();
  // While the user drags or turns the wheel, each redraw must keep up with
  // the pointer: edges are drawn without smoothing, and a series of very
  // many points shows an even sample of them. Leaving draws all again.
  void setInteracting(bool on);
  void onPress(QMouseEvent* event);
  void onMove(QMouseEvent* event);
  void onRelease(QMouseEvent* event);
  void onWheel(QWheelEvent* event);

  QPointer<QCustomPlot> plot_;
  QPointer<QCPTextElement> title_;
  QPointer<QCPLayoutGrid> panels_;
  QPointer<QCPAxisRect> ownRect_;    // the plot's own, while panels show
  QPointer<QCPLayoutGrid> outside_;  // holds the legend outside the axis rectangle
  View view_;
  QList<QMetaObject::Connection> navigation_;
  bool pressed_ = false;   // the left button went down in the axis rectangle
  bool dragging_ = false;  // and has moved far enough to pan
  QPointF dragFrom_;
  bool interacting_ = false;
  QCP::AntialiasedElements smoothBefore_;
  QTimer* wheelSettles_;  // the wheel has stopped turning
  Limits limits_;
  bool equal_ = false;
  bool fixed_ = false;
  bool labelled_ = false;  // axis labels shown: a graph, given a margin
  ViewOptions options_;
  std::unordered_map<const Series*, SeriesLook> looks_;  // for the build under way
};

}  // namespace morvane::gui

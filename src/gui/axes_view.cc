// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/axes_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "gui/legend_placement.h"
#include "gui/panel_ticks.h"

namespace morvane::gui {
namespace {

constexpr double kEdgePixels = 6.0;
// While the user pans or zooms, a series shows at most about this many of its
// markers, and the whole of it once the pointer rests.
constexpr int kMarkersWhileMoving = 20000;
constexpr int kWheelSettlesMs = 250;

// A range that QCustomPlot accepts: min < max, both finite.
QCPRange usableRange(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return QCPRange(0.0, 1.0);
  if (hi <= lo) {
    const double half = lo == 0.0 ? 0.5 : std::abs(lo) * 0.05;
    return QCPRange(lo - half, lo + half);
  }
  return QCPRange(lo, hi);
}

}  // namespace

AxesView::AxesView(QCustomPlot* plot)
    : QObject(plot), plot_(plot), wheelSettles_(new QTimer(this)) {
  wheelSettles_->setSingleShot(true);
  wheelSettles_->setInterval(kWheelSettlesMs);
  connect(wheelSettles_, &QTimer::timeout, this, [this] { setInteracting(false); });
  plot_->setAntialiasedElements(QCP::aeAll);
  // The view smooths and unsmooths by itself while the user pans (QCustomPlot's
  // own backup would restore the plainness of a drag that began mid-zoom).
  plot_->setNoAntialiasingOnDrag(false);
  plot_->setBackground(QBrush(Qt::white));
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->xAxis2, plot_->yAxis2}) {
    axis->grid()->setVisible(false);
  }
  plot_->xAxis2->setTickLabels(false);
  plot_->yAxis2->setTickLabels(false);
  connect(plot_, &QCustomPlot::afterLayout, this, &AxesView::fitRanges);
  connect(plot_, &QCustomPlot::afterLayout, this, &AxesView::thinPanelTicks);
}

void AxesView::planLooks(const std::vector<const Series*>& order) {
  looks_.clear();
  std::map<std::string, int> groups;  // label -> its place among the groups
  std::vector<char> firstMarkers;     // the own marker of each colour's first group
  std::set<std::pair<std::string, SeriesRole>> listed;
  for (const Series* s : order) {
    SeriesLook look = lookOf(*s);
    if (options_.legend && look.listed) {
      // Two entries with the same name and role would only say the same twice.
      look.listed = listed.emplace(s->label, s->role).second;
      if (s->role == SeriesRole::kSpecimens) {
        const int group = groups.try_emplace(s->label, int(groups.size())).first->second;
        const int colors = int(kGroupColors.size());
        look.color = kGroupColors[std::size_t(group % colors)];
        if (group < colors) {
          if (group == int(firstMarkers.size())) firstMarkers.push_back(s->marker);
        } else {
          look.marker = groupMarker(group / colors, firstMarkers[std::size_t(group % colors)]);
        }
      }
    }
    look.emphasized = options_.meansOnTop &&
                      (s->role == SeriesRole::kMean || s->role == SeriesRole::kGrandMean);
    looks_[s] = look;
  }
}

SeriesLook AxesView::lookOf(const Series& s) const {
  const auto found = looks_.find(&s);
  if (found != looks_.end()) return found->second;
  SeriesLook look;
  look.color = toColor(s.color);
  look.marker = s.marker;
  look.listed = !s.label.empty();
  return look;
}

void AxesView::addCurve(const Series& s) { addCurve(s, plot_->xAxis, plot_->yAxis); }

QCPCurve* AxesView::addCurve(const Series& s, QCPAxis* xAxis, QCPAxis* yAxis) {
  const SeriesLook look = lookOf(s);
  const QColor color = look.color;
  const double scale = look.emphasized ? kEmphasis : 1.0;
  auto* curve = look.emphasized ? new OutlinedCurve(xAxis, yAxis) : new QCPCurve(xAxis, yAxis);
  const auto n = static_cast<qsizetype>(std::min(s.x.size(), s.y.size()));
  // The points in their order as the curve's keys, without sorting them.
  QVector<QCPCurveData> data(n);
  for (qsizetype i = 0; i < n; ++i) data[i] = QCPCurveData(double(i), s.x[i], s.y[i]);
  curve->data()->set(data, true);
  if (hasLine(s.lineStyle)) {
    QPen pen(color);
    pen.setWidthF(scale * linePixels(s.lineWidth));
    pen.setStyle(penStyle(s.lineStyle));
    curve->setPen(pen);
    curve->setLineStyle(QCPCurve::lsLine);
  } else {
    curve->setPen(QPen(Qt::NoPen));
    curve->setLineStyle(QCPCurve::lsNone);
  }
  curve->setScatterStyle(scatterStyle(s, look.marker, color, scale));
  curve->setName(QString::fromStdString(s.label));
  if (!look.listed) curve->removeFromLegend();
  return curve;
}

// Landmark k beside the k-th point, a little up and to the right, above
// everything drawn and on a light ground so that it reads over the markers;
// a point that is not drawn gets no number.
void AxesView::addLandmarkNumbers(const Series& s) {
  const std::size_t n = std::min(s.x.size(), s.y.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
    // An invisible tracer holds the point; the number sits a few pixels off it.
    auto* point = new QCPItemTracer(plot_);
    point->setStyle(QCPItemTracer::tsNone);
    point->position->setCoords(s.x[i], s.y[i]);
    auto* number = new QCPItemText(plot_);
    number->position->setParentAnchor(point->position);
    number->position->setType(QCPItemPosition::ptAbsolute);
    number->position->setCoords(4.0, -3.0);
    number->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    number->setText(QString::number(i + 1));
    number->setLayer(QStringLiteral("legend"));
    number->setColor(Qt::black);
    number->setFont(QFont(plot_->font().family(), 9, QFont::Bold));
    number->setBrush(QBrush(QColor(255, 255, 255, 200)));
    number->setPadding(QMargins(1, 0, 1, 0));
    number->setClipToAxisRect(false);
  }
}

void AxesView::showLegend(bool on) {
  QCPLegend* legend = plot_->legend;
  legend->setVisible(on && legend->itemCount() > 0);
  if (!on) return;
  legend->setFont(QFont(plot_->font().family(), 9));
  legend->setBrush(QBrush(QColor(255, 255, 255, 230)));
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
}

bool AxesView::placeLegend() {
  if (!putLegendInCorner(plot_)) return false;
  outside_ = putLegendOutside(plot_, int(kEdgePixels));
  return true;
}

bool AxesView::bringLegendInside() {
  if (!outside_) return false;
  gui::bringLegendInside(plot_, outside_);
  return true;
}

void AxesView::build(const PlotAxes& axes) {
  if (!plot_) return;
  plot_->clearPlottables();
  plot_->clearItems();
  bringLegendInside();
  if (!axes.panels().empty()) {
    buildPanels(axes);
    return;
  }
  removePanels();
  // Means above the specimens: the other series first, each group in its
  // order.
  std::vector<const Series*> order;
  for (const Series& s : axes.series()) {
    if (!s.annotation || options_.annotations) order.push_back(&s);
  }
  if (options_.meansOnTop) {
    std::stable_partition(order.begin(), order.end(), [](const Series* s) {
      return s->role != SeriesRole::kMean && s->role != SeriesRole::kGrandMean;
    });
  }
  planLooks(order);
  for (const Series* s : order) addCurve(*s);
  // A guide that shows the grand mean under other lines is numbered anyway:
  // its numbers are what the lines refer to.
  for (const Series* s : order) {
    if (s->role == SeriesRole::kGrandMean && (options_.landmarkNumbers || s->annotation)) {
      addLandmarkNumbers(*s);
    }
  }
  showLegend(options_.legend || axes.showsLegend());

  const bool visible = axes.isVisible() || options_.scale;
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->xAxis2, plot_->yAxis2}) {
    axis->setVisible(visible);
  }

  const Limits limits = axes.limits(options_.annotations);
  const QCPRange x = usableRange(limits.xmin, limits.xmax);
  const QCPRange y = usableRange(limits.ymin, limits.ymax);
  const Limits fitted{x.lower, x.upper, y.lower, y.upper};
  // Another extent is another figure: it shows whole.
  if (fitted.xmin != limits_.xmin || fitted.xmax != limits_.xmax || fitted.ymin != limits_.ymin ||
      fitted.ymax != limits_.ymax || axes.isEqual() != equal_ || axes.hasFixedLimits() != fixed_) {
    view_ = View{};
  }
  limits_ = fitted;
  equal_ = axes.isEqual();
  fixed_ = axes.hasFixedLimits();
  plot_->xAxis->setRange(x);
  plot_->xAxis2->setRange(x);
  plot_->yAxis->setRange(y);
  plot_->yAxis2->setRange(y);
  for (QCPAxis* axis : {plot_->xAxis, plot_->xAxis2}) axis->setRangeReversed(axes.isXReversed());
  for (QCPAxis* axis : {plot_->yAxis, plot_->yAxis2}) axis->setRangeReversed(axes.isYReversed());

  const FigureLabels labels = options_.annotations ? axes.labels() : FigureLabels{};
  plot_->xAxis->setLabel(
      QString::fromStdString(axes.xLabel().empty() ? labels.xLabel : axes.xLabel()));
  plot_->yAxis->setLabel(
      QString::fromStdString(axes.yLabel().empty() ? labels.yLabel : axes.yLabel()));
  labelled_ = !plot_->xAxis->label().isEmpty() || !plot_->yAxis->label().isEmpty();
  setTitle(QString::fromStdString(axes.title().empty() ? labels.title : axes.title()));
}

void AxesView::draw(const PlotAxes& axes) {
  build(axes);
  if (plot_) plot_->replot();
}

void AxesView::setTitle(const QString& title) {
  if (title.isEmpty()) {
    if (title_) {
      plot_->plotLayout()->remove(title_);
      plot_->plotLayout()->simplify();
    }
    return;
  }
  if (!title_) {
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, title, QFont(plot_->font().family(), 11, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, title_);
  } else {
    title_->setText(title);
  }
}

void AxesView::fitRanges() {
  if (!plot_ || showsPanels()) return;
  // While the user looks around, the legend stays where it was put; else it
  // is placed anew for the present size, starting from its corner of the
  // axis rectangle. Moved out of the rectangle or back in, it changes the
  // rectangle's size: the plot is laid out again, and the ranges fitted.
  if (!view_.moved && bringLegendInside()) layOutAgain();
  fitToAxisRect();
  if (!view_.moved && placeLegend()) {
    layOutAgain();
    fitToAxisRect();
  }
}

void AxesView::layOutAgain() {
  for (const auto phase :
       {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout}) {
    plot_->plotLayout()->update(phase);
  }
}

void AxesView::fitToAxisRect() {
  const QRect rect = plot_->axisRect()->rect();
  if (rect.width() <= 0 || rect.height() <= 0) return;
  // Limits fitted to the data keep a few pixels free on every side, so that
  // the markers on the edge show whole, and a labelled graph a margin of its
  // own, clear of the frame; fixed limits are shown as they are.
  const double xPad = fixed_ ? 0.0 : kEdgePixels + (labelled_ ? 0.04 * rect.width() : 0.0);
  const double yPad = fixed_ ? 0.0 : kEdgePixels + (labelled_ ? 0.04 * rect.height() : 0.0);
  const double width = std::max(1.0, rect.width() - 2.0 * xPad);
  const double height = std::max(1.0, rect.height() - 2.0 * yPad);
  const double xSpan = limits_.xmax - limits_.xmin;
  const double ySpan = limits_.ymax - limits_.ymin;
  double xPerPixel = xSpan / width;
  double yPerPixel = ySpan / height;
  if (equal_) {
    // The larger of the two, so both ranges still hold the data.
    xPerPixel = yPerPixel = std::max(xPerPixel, yPerPixel);
  }
  double cx = (limits_.xmin + limits_.xmax) / 2.0;
  double cy = (limits_.ymin + limits_.ymax) / 2.0;
  if (view_.moved) {
    cx = view_.cx;
    cy = view_.cy;
    xPerPixel *= view_.zoom;
    yPerPixel *= view_.zoom;
  }
  const QCPRange x(cx - xPerPixel * rect.width() / 2.0, cx + xPerPixel * rect.width() / 2.0);
  const QCPRange y(cy - yPerPixel * rect.height() / 2.0, cy + yPerPixel * rect.height() / 2.0);
  plot_->xAxis->setRange(x);
  plot_->xAxis2->setRange(x);
  plot_->yAxis->setRange(y);
  plot_->yAxis2->setRange(y);
  // The ticks were laid out for the ranges before; lay them out again.
  plot_->axisRect()->update(QCPLayoutElement::upPreparation);
}

void AxesView::setNavigable(bool on) {
  for (const QMetaObject::Connection& c : navigation_) disconnect(c);
  navigation_.clear();
  if (!on || !plot_) return;
  navigation_ = {
      connect(plot_, &QCustomPlot::mousePress, this, &AxesView::onPress),
      connect(plot_, &QCustomPlot::mouseMove, this, &AxesView::onMove),
      connect(plot_, &QCustomPlot::mouseRelease, this, &AxesView::onRelease),
      connect(plot_, &QCustomPlot::mouseWheel, this, &AxesView::onWheel),
      connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] { showWhole(); }),
  };
}

void AxesView::takeView() {
  if (view_.moved || !plot_) return;
  view_.cx = plot_->xAxis->range().center();
  view_.cy = plot_->yAxis->range().center();
  view_.zoom = 1.0;
  view_.moved = true;
}

void AxesView::panBy(double dx, double dy) {
  if (!plot_ || showsPanels()) return;
  const QRect rect = plot_->axisRect()->rect();
  if (rect.width() <= 0 || rect.height() <= 0) return;
  takeView();
  // The data move with the pointer, whichever way each axis runs.
  const double xSign = plot_->xAxis->rangeReversed() ? -1.0 : 1.0;
  const double ySign = plot_->yAxis->rangeReversed() ? -1.0 : 1.0;
  view_.cx -= xSign * dx * plot_->xAxis->range().size() / rect.width();
  view_.cy += ySign * dy * plot_->yAxis->range().size() / rect.height();  // pixels count down
  fitRanges();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void AxesView::zoomAt(QPointF pixel, double factor) {
  if (!plot_ || showsPanels() || !(factor > 0.0) || !std::isfinite(factor)) return;
  takeView();
  // Neither so close that the numbers lose their digits nor so far that the
  // figure is a dot.
  const double zoom = std::clamp(view_.zoom * factor, 1e-6, 1e3);
  factor = zoom / view_.zoom;
  const double px = plot_->xAxis->pixelToCoord(pixel.x());
  const double py = plot_->yAxis->pixelToCoord(pixel.y());
  // The point under the pointer stays where it is.
  view_.cx = px + (view_.cx - px) * factor;
  view_.cy = py + (view_.cy - py) * factor;
  view_.zoom = zoom;
  fitRanges();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void AxesView::showWhole() {
  view_ = View{};
  if (!plot_) return;
  fitRanges();
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void AxesView::onPress(QMouseEvent* event) {
  pressed_ = !showsPanels() && event->button() == Qt::LeftButton &&
             plot_->axisRect()->rect().contains(event->position().toPoint());
  dragging_ = false;
  dragFrom_ = event->position();
}

void AxesView::onMove(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
  const QPointF delta = event->position() - dragFrom_;
  // A click that trembles is still a click.
  if (!dragging_ && delta.manhattanLength() < 4.0) return;
  if (!dragging_) {
    dragging_ = true;
    setInteracting(true);
  }
  dragFrom_ = event->position();
  panBy(delta.x(), delta.y());
}

void AxesView::onRelease(QMouseEvent*) {
  if (dragging_) setInteracting(false);
  pressed_ = dragging_ = false;
}

void AxesView::setInteracting(bool on) {
  if (on == interacting_ || !plot_) return;
  interacting_ = on;
  if (on) {
    smoothBefore_ = plot_->antialiasedElements();
    plot_->setAntialiasedElements(QCP::aeNone);
  } else {
    plot_->setAntialiasedElements(smoothBefore_);
  }
  for (int i = 0; i < plot_->plottableCount(); ++i) {
    auto* curve = qobject_cast<QCPCurve*>(plot_->plottable(i));
    if (curve == nullptr) continue;
    const int n = curve->dataCount();
    curve->setScatterSkip(on && n > kMarkersWhileMoving ? (n - 1) / kMarkersWhileMoving : 0);
  }
  if (!on) plot_->replot(QCustomPlot::rpQueuedReplot);
}

void AxesView::onWheel(QWheelEvent* event) {
  if (showsPanels() || !plot_->axisRect()->rect().contains(event->position().toPoint())) return;
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0.0) return;
  setInteracting(true);
  wheelSettles_->start();
  zoomAt(event->position(), std::pow(0.85, steps));
}

// ---- figures of panels ------------------------------------------------------

void AxesView::buildPanels(const PlotAxes& axes) {
  QCPLayoutGrid* layout = plot_->plotLayout();
  if (!showsPanels()) {
    QCPAxisRect* own = plot_->axisRect();
    const int row = rowOf(layout, own);
    ownRect_ = own;
    layout->take(own);
    own->setVisible(false);
    panels_ = new QCPLayoutGrid;
    layout->addElement(row, 0, panels_);
  } else {
    panels_->clear();
  }
  // One legend for the figure, above its panels, naming what any panel that
  // shows a legend draws.
  const std::vector<PlotAxes>& panels = axes.panels();
  QCPLegend* legend = nullptr;
  for (const PlotAxes& panel : panels) {
    if (!panel.showsLegend()) continue;
    legend = new QCPLegend;
    panels_->addElement(0, 0, legend);
    legend->setLayer(QStringLiteral("legend"));
    legend->setFont(QFont(plot_->font().family(), 8));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setMargins(QMargins(0, 0, 0, 0));
    break;
  }
  auto* grid = new QCPLayoutGrid;
  panels_->addElement(1, 0, grid);
  panels_->setRowStretchFactor(0, 0.001);
  grid->setRowSpacing(4);
  grid->setColumnSpacing(8);
  const int columns = std::max(1, axes.panelColumns());
  std::set<std::string> listed;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    auto* cell = new QCPLayoutGrid;
    grid->addElement(int(i) / columns, int(i) % columns, cell);
    addPanel(panels[i], cell, panels[i].showsLegend() ? legend : nullptr, listed);
  }
  panels_->simplify();
  setTitle(QString::fromStdString(axes.title()));
}

void AxesView::addPanel(const PlotAxes& panel, QCPLayoutGrid* cell, QCPLegend* legend,
                        std::set<std::string>& listed) {
  const QString family = plot_->font().family();
  auto* title = new QCPTextElement(plot_, QString::fromStdString(panel.title()),
                                   QFont(family, 8, QFont::Bold));
  cell->addElement(0, 0, title);
  auto* rect = new QCPAxisRect(plot_, true);
  cell->addElement(1, 0, rect);
  cell->setRowStretchFactor(0, 0.001);
  const QFont ticks(family, 7);
  for (QCPAxis* axis : rect->axes()) {
    axis->grid()->setVisible(false);
    axis->setTickLabelFont(ticks);
    axis->setLabelFont(QFont(family, 8));
    axis->setVisible(true);
  }
  rect->axis(QCPAxis::atTop)->setTickLabels(false);
  rect->axis(QCPAxis::atRight)->setTickLabels(false);
  rect->axis(QCPAxis::atBottom)->setLabel(QString::fromStdString(panel.xLabel()));
  rect->axis(QCPAxis::atLeft)->setLabel(QString::fromStdString(panel.yLabel()));

  QCPAxis* x = rect->axis(QCPAxis::atBottom);
  QCPAxis* y = rect->axis(QCPAxis::atLeft);
  for (const Series& s : panel.series()) {
    QCPCurve* curve = addCurve(s, x, y);
    curve->removeFromLegend();
    if (legend != nullptr && !s.label.empty() && listed.insert(s.label).second) {
      legend->addItem(new QCPPlottableLegendItem(legend, curve));
    }
  }
  // The panel's limits with a little room on every side, so that the lines
  // on its edges show whole.
  const Limits limits = panel.limits();
  const QCPRange xRange = usableRange(limits.xmin, limits.xmax);
  const QCPRange yRange = usableRange(limits.ymin, limits.ymax);
  const double xPad = 0.03 * xRange.size();
  const double yPad = 0.03 * yRange.size();
  for (QCPAxis* axis : {x, rect->axis(QCPAxis::atTop)}) {
    axis->setRange(xRange.lower - xPad, xRange.upper + xPad);
  }
  for (QCPAxis* axis : {y, rect->axis(QCPAxis::atRight)}) {
    axis->setRange(yRange.lower - yPad, yRange.upper + yPad);
  }
}

void AxesView::thinPanelTicks() {
  if (!plot_ || !showsPanels()) return;
  for (QCPAxisRect* rect : plot_->axisRects()) thinTicks(rect, plot_->locale());
}

void AxesView::removePanels() {
  if (!showsPanels()) return;
  QCPLayoutGrid* layout = plot_->plotLayout();
  const int row = rowOf(layout, panels_);
  layout->remove(panels_);
  if (ownRect_) {
    layout->addElement(row, 0, ownRect_);
    ownRect_->setVisible(true);
  }
  ownRect_.clear();
}

}  // namespace morvane::gui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/legend_placement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace morvane::gui {
namespace {

// What a legend could hide, in pixels: each marker as its centre and half its
// size, each line piece with half its pen's width.
struct Drawn {
  struct Mark {
    QPointF at;
    double radius;
  };
  struct Piece {
    QLineF line;
    double halfWidth;
  };
  std::vector<Mark> marks;
  std::vector<Piece> pieces;
};

// Hidden curves count too: an export lays the plot out with its curves
// hidden, and must place the legend as the window does.
Drawn drawnIn(QCustomPlot* plot) {
  Drawn drawn;
  for (int i = 0; i < plot->plottableCount(); ++i) {
    const auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i));
    if (curve == nullptr) continue;
    const QCPAxis* x = curve->keyAxis();
    const QCPAxis* y = curve->valueAxis();
    const bool marks = !curve->scatterStyle().isNone();
    const double radius = marks ? curve->scatterStyle().size() / 2.0 : 0.0;
    const bool lines = curve->lineStyle() != QCPCurve::lsNone && curve->pen().style() != Qt::NoPen;
    const double halfWidth = std::max(1.0, curve->pen().widthF()) / 2.0;
    std::optional<QPointF> previous;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
      if (!std::isfinite(it->key) || !std::isfinite(it->value)) {
        previous.reset();
        continue;
      }
      const QPointF at(x->coordToPixel(it->key), y->coordToPixel(it->value));
      if (marks) drawn.marks.push_back({at, radius});
      if (lines && previous) drawn.pieces.push_back({QLineF(*previous, at), halfWidth});
      previous = at;
    }
  }
  return drawn;
}

// Whether a line piece crosses box or lies in it.
bool meets(const QLineF& line, const QRectF& box) {
  if (box.contains(line.p1()) || box.contains(line.p2())) return true;
  const QLineF edges[] = {{box.topLeft(), box.topRight()},
                          {box.topRight(), box.bottomRight()},
                          {box.bottomRight(), box.bottomLeft()},
                          {box.bottomLeft(), box.topLeft()}};
  for (const QLineF& edge : edges) {
    if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection) return true;
  }
  return false;
}

bool hidesAny(const QRectF& box, const Drawn& drawn) {
  for (const Drawn::Mark& m : drawn.marks) {
    if (box.adjusted(-m.radius, -m.radius, m.radius, m.radius).contains(m.at)) return true;
  }
  for (const Drawn::Piece& p : drawn.pieces) {
    if (meets(p.line, box.adjusted(-p.halfWidth, -p.halfWidth, p.halfWidth, p.halfWidth))) {
      return true;
    }
  }
  return false;
}

}  // namespace

int rowOf(QCPLayoutGrid* layout, QCPLayoutElement* element) {
  for (int row = 0; row < layout->rowCount(); ++row) {
    if (layout->element(row, 0) == element) return row;
  }
  return layout->rowCount();
}

bool putLegendInCorner(QCustomPlot* plot) {
  QCPLegend* legend = plot->legend;
  if (!legend->visible()) return false;
  QCPLayoutInset* inset = plot->axisRect()->insetLayout();
  const int index = inset->elements(false).indexOf(legend);
  if (index < 0) return false;
  const Drawn drawn = drawnIn(plot);
  // The corners in order of preference, where the legend always was first.
  const Qt::Alignment corners[] = {Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
                                   Qt::AlignBottom | Qt::AlignRight,
                                   Qt::AlignBottom | Qt::AlignLeft};
  for (const Qt::Alignment corner : corners) {
    inset->setInsetAlignment(index, corner);
    inset->update(QCPLayoutElement::upLayout);
    if (!hidesAny(legend->outerRect(), drawn)) return false;
  }
  return true;
}

QCPLayoutGrid* putLegendOutside(QCustomPlot* plot, int rightMargin) {
  QCPLegend* legend = plot->legend;
  QCPLayoutGrid* layout = plot->plotLayout();
  QCPAxisRect* rect = plot->axisRect();
  rect->insetLayout()->take(legend);
  const QSize area = rect->outerRect().size();
  // Beside the axis rectangle the legend is one column, as inside it; above
  // it, as many columns as the width holds.
  const QSize column = legend->minimumOuterSizeHint();
  int widest = 1;
  for (int i = 0; i < legend->itemCount(); ++i) {
    widest = std::max(widest, legend->item(i)->minimumOuterSizeHint().width());
  }
  const int spacing = legend->columnSpacing();
  const int columns = std::clamp((area.width() + spacing) / (widest + spacing), 1,
                                 std::max(1, legend->itemCount()));
  legend->setWrap(columns);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
  const QSize rows = legend->minimumOuterSizeHint();
  // Where it leaves the axis rectangle the more room; above on a tie.
  const double besideRoom = double(std::max(0, area.width() - column.width())) * area.height();
  const double aboveRoom = double(area.width()) * std::max(0, area.height() - rows.height());
  const int row = rowOf(layout, rect);
  auto* outside = new QCPLayoutGrid;
  if (aboveRoom >= besideRoom) {
    // A row of its own above the axis rectangle, the legend in its middle.
    layout->insertRow(row);
    layout->addElement(row, 0, outside);
    layout->setRowStretchFactor(row, 0.001);
    outside->addElement(0, 0, new QCPLayoutElement(plot));
    outside->addElement(0, 1, legend);
    outside->addElement(0, 2, new QCPLayoutElement(plot));
    outside->setColumnStretchFactor(1, 0.001);
    outside->setMargins(QMargins(0, 0, 0, 0));
  } else {
    // A column of its own at the right, the legend at its top.
    legend->setWrap(0);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
    layout->addElement(row, 1, outside);
    layout->setColumnStretchFactor(1, 0.001);
    outside->addElement(0, 0, legend);
    outside->addElement(1, 0, new QCPLayoutElement(plot));
    outside->setRowStretchFactor(0, 0.001);
    outside->setMargins(QMargins(0, rect->margins().top(), rightMargin, 0));
  }
  return outside;
}

void bringLegendInside(QCustomPlot* plot, QCPLayoutGrid* outside) {
  QCPLegend* legend = plot->legend;
  outside->take(legend);
  plot->plotLayout()->remove(outside);
  plot->plotLayout()->simplify();
  legend->setWrap(0);
  legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
  plot->axisRect()->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
}

}  // namespace morvane::gui

// SPDX-License-Identifier: GPL-3.0-or-later
// What a drawn plot lets its reader see: what its legend covers, and which
// tick labels run into their neighbours. Both read the plot as QCustomPlot
// laid it out, after a replot.
#pragma once

#include <QFontMetricsF>
#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <qcustomplot.h>

namespace morvane::gui::testing {

// How many markers and line pieces of the plot's curves the legend covers:
// a marker whose centre lies within half its size of the legend's box, a
// piece of a line that passes through the box (looked for every half pixel
// along it). None when the legend does not show.
inline int coveredByLegend(QCustomPlot& plot) {
  const QCPLegend* legend = plot.legend;
  if (legend == nullptr || !legend->visible()) return 0;
  const QRectF box = legend->outerRect();
  int covered = 0;
  for (int i = 0; i < plot.plottableCount(); ++i) {
    const auto* curve = qobject_cast<QCPCurve*>(plot.plottable(i));
    if (curve == nullptr) continue;
    const double r = curve->scatterStyle().isNone() ? 0.0 : curve->scatterStyle().size() / 2.0;
    const bool lines = curve->lineStyle() != QCPCurve::lsNone && curve->pen().style() != Qt::NoPen;
    bool havePrevious = false;
    QPointF previous;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
      if (!std::isfinite(it->key) || !std::isfinite(it->value)) {
        havePrevious = false;
        continue;
      }
      const QPointF at(curve->keyAxis()->coordToPixel(it->key),
                       curve->valueAxis()->coordToPixel(it->value));
      if (!curve->scatterStyle().isNone() && box.adjusted(-r, -r, r, r).contains(at)) ++covered;
      if (lines && havePrevious) {
        const QLineF piece(previous, at);
        const int steps = std::max(1, int(std::ceil(2.0 * piece.length())));
        for (int k = 0; k <= steps; ++k) {
          if (box.contains(piece.pointAt(double(k) / steps))) {
            ++covered;
            break;
          }
        }
      }
      previous = at;
      havePrevious = true;
    }
  }
  return covered;
}

// The tick labels of the bottom and left axes of every axis rectangle of the
// plot that run into the label next to them, each pair as "panel 3 bottom:
// 0.001 | 0.0015". A label's box is its text's bounding box in the axis'
// tick label font, centred on its tick across a horizontal axis and beside it
// on a vertical one.
inline std::vector<std::string> overlappingTickLabels(QCustomPlot& plot) {
  std::vector<std::string> found;
  const QList<QCPAxisRect*> rects = plot.axisRects();
  for (qsizetype n = 0; n < rects.size(); ++n) {
    for (QCPAxis* axis : {rects[n]->axis(QCPAxis::atBottom), rects[n]->axis(QCPAxis::atLeft)}) {
      if (!axis->visible() || !axis->tickLabels()) continue;
      const QFontMetricsF metrics(axis->tickLabelFont());
      const bool across = axis->orientation() == Qt::Horizontal;
      const QVector<double> ticks = axis->tickVector();
      const QVector<QString> labels = axis->tickVectorLabels();
      std::vector<std::pair<QRectF, QString>> boxes;
      for (qsizetype i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (!axis->range().contains(ticks[i])) continue;
        const double at = axis->coordToPixel(ticks[i]);
        const QSizeF size = metrics.boundingRect(labels[i]).size();
        boxes.emplace_back(across
                               ? QRectF(at - size.width() / 2.0, 0.0, size.width(), size.height())
                               : QRectF(0.0, at - size.height() / 2.0, size.width(), size.height()),
                           labels[i]);
      }
      for (std::size_t i = 1; i < boxes.size(); ++i) {
        if (boxes[i - 1].first.intersects(boxes[i].first)) {
          found.push_back("panel " + std::to_string(n + 1) + (across ? " bottom: " : " left: ") +
                          boxes[i - 1].second.toStdString() + " | " +
                          boxes[i].second.toStdString());
        }
      }
    }
  }
  return found;
}

}  // namespace morvane::gui::testing

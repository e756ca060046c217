// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/vector/clip.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace morvane::gui {

// Worked example: a = (-10, 5), b = (10, 5) and rect 0..10 by 0..10 give dx = 20. The left edge (p
// = -20, q = -10) raises t0 to 0.5, and the right edge (p = 20, q = 20) leaves t1 at 1, so the
// result is t0 = 0.5, t1 = 1.
bool clipSegment(QPointF a, QPointF b, const QRectF& rect, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = b.x() - a.x();
  const double dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(),
                       rect.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge never crosses it. It lies wholly outside if it starts
    // outside (q < 0); otherwise this edge puts no limit on it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, so t can only raise t0. A positive p
    // means it leaves, so t can only lower t1. Entering after leaving means it misses the
    // rectangle.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  return true;
}

void cut(const QPainterPath& shape, const Paint& paint, const DeviceClip& clip, CutSink& sink) {
  // The fill goes out as a Paint of its own that does not stroke, so the sink draws only the fill
  // colour for it.
  if (paint.fills) {
    Paint area;
    area.fills = true;
    area.fill = paint.fill;
    const QPainterPath inside = shape.intersected(clip.path);
    if (!inside.isEmpty()) sink.path(inside, area);
  }
  if (!paint.strokes) return;
  // A copy with its fill turned off, because a stroke that goes to the sink as a polyline must
  // never fill.
  Paint line = paint;
  line.fills = false;
  line.fill = 0;
  if (clip.rect) {
    cutStroke(shape, *clip.rect, line, sink);
    return;
  }
  // Under any other clip the stroke's outline is cut and filled.
  QPainterPathStroker stroker;
  stroker.setWidth(paint.width);
  stroker.setCapStyle(paint.cap);
  stroker.setJoinStyle(paint.join);
  stroker.setMiterLimit(paint.miterLimit);
  if (!paint.dashes.empty()) {
    QList<qreal> pattern;
    // The stroker takes dash lengths in units of the pen width, while Paint holds them in pixels.
    // For example, dashes of 6 and 3 at width 2 become 3 and 1.5.
    for (const double d : paint.dashes) pattern.push_back(d / paint.width);
    stroker.setDashPattern(pattern);
    stroker.setDashOffset(paint.dashOffset / paint.width);
  }
  const QPainterPath outline = stroker.createStroke(shape).intersected(clip.path);
  if (outline.isEmpty()) return;
  Paint ink;
  ink.fills = true;
  // Once it is cut, the stroke's outline is an area, so it is filled with the stroke colour.
  ink.fill = paint.stroke;
  sink.path(outline, ink);
}

void cutStroke(const QPainterPath& shape, const QRectF& rect, const Paint& paint, CutSink& sink) {
  struct Run {
    std::vector<QPointF> points;
    double start = 0.0;  // distance along the outline to its first point
    bool cutStart = false;
    bool cutEnd = false;
  };
  // A flat cap ends at the point itself, so a cut end needs no drawing back.
  const double half = paint.cap == Qt::FlatCap ? 0.0 : paint.width / 2.0;
  // Moves `end` towards `towards` by half, at most the whole way.
  const auto drawBack = [&](QPointF& end, QPointF towards) {
    const double length = std::hypot(towards.x() - end.x(), towards.y() - end.y());
    if (length > 0.0) end += (towards - end) * (std::min(half, length) / length);
  };
  const auto drawRun = [&](Run& run) {
    if (run.points.size() < 2) return;
    double length = 0.0;
    for (std::size_t i = 1; i < run.points.size(); ++i) {
      length += std::hypot(run.points[i].x() - run.points[i - 1].x(),
                           run.points[i].y() - run.points[i - 1].y());
    }
    // Too short to keep once both cut ends are drawn back.
    if (run.cutStart && run.cutEnd && length <= 2.0 * half) return;
    double start = run.start;
    if (half > 0.0 && run.cutStart) {
      const QPointF before = run.points[0];
      drawBack(run.points[0], run.points[1]);
      // start grows by as much as the first point moved, so the dash pattern stays in step with
      // the uncut outline.
      start += std::hypot(run.points[0].x() - before.x(), run.points[0].y() - before.y());
    }
    if (half > 0.0 && run.cutEnd) {
      const std::size_t n = run.points.size();
      drawBack(run.points[n - 1], run.points[n - 2]);
    }
    const int count = static_cast<int>(run.points.size());
    if (paint.dashes.empty()) {
      sink.polygon(run.points.data(), count, false, paint);
    } else {
      Paint shifted = paint;
      // For example, a run whose first point lies 25 pixels along the outline, with an offset of
      // 0, starts its pattern 25 pixels in.
      shifted.dashOffset += start;
      sink.polygon(run.points.data(), count, false, shifted);
    }
  };

  // Each subpath is flattened and cut on its own; travelled is the distance from its first point.
  for (const QPolygonF& outline : shape.toSubpathPolygons()) {
    std::vector<Run> runs;
    bool inRun = false;
    double travelled = 0.0;
    for (qsizetype i = 1; i < outline.size(); ++i) {
      const QPointF a = outline[i - 1];
      const QPointF b = outline[i];
      const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
      double t0 = 0.0;
      double t1 = 1.0;
      if (!clipSegment(a, b, rect, t0, t1)) {
        inRun = false;
      } else {
        // A new run starts when the previous segment was outside, or when this segment enters from
        // outside partway along (t0 > 0). Otherwise only its end point is added to the current
        // run.
        if (!inRun || t0 > 0.0) {
          runs.emplace_back();
          runs.back().points.push_back(a + t0 * (b - a));
          runs.back().start = travelled + t0 * length;
          runs.back().cutStart = t0 > 0.0;
          inRun = true;
        }
        runs.back().points.push_back(a + t1 * (b - a));
        // A t1 below 1 means the segment leaves the rectangle, so the next segment inside starts a
        // new run.
        if (t1 < 1.0) {
          runs.back().cutEnd = true;
          inRun = false;
        }
      }
      travelled += length;
    }
    if (runs.empty()) continue;
    // A run ends where the outline leaves the rectangle, unless it ends with
    // the outline.
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) runs[i].cutEnd = true;
    if (!inRun) runs.back().cutEnd = true;
    const bool closed = outline.size() > 2 && outline.front() == outline.back();
    // The runs are joined only when the outline is inside both where it starts (the first run
    // starts at distance 0, uncut) and where it closes (still in a run).
    if (closed && inRun && !runs.front().cutStart && runs.front().start == 0.0) {
      if (runs.size() == 1) {
        // Nothing of it was cut after all.
        sink.polygon(outline.constData(), static_cast<int>(outline.size()) - 1, true, paint);
        continue;
      }
      // The last run goes on into the first across the closing point.
      Run& last = runs.back();
      // The first run's first point is the closing point, which the last run already ends on. The
      // joined run keeps last.start, so its dashes go on from the end of the outline.
      last.points.insert(last.points.end(), runs.front().points.begin() + 1,
                         runs.front().points.end());
      // With two runs or more, the first one was marked cut at its end above, so the joined run
      // ends cut.
      last.cutEnd = runs.front().cutEnd;
      runs.erase(runs.begin());
    }
    for (Run& run : runs) drawRun(run);
  }
}

}  // namespace morvane::gui

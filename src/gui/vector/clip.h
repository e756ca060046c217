// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting shapes at the edge of a clip, for writers whose readers ignore clip
// paths (Qt's own SVG renderer before Qt 6.7): what lies outside is left out
// of the file instead of being hidden by the reader.
//
// All coordinates are device pixels. The pieces go to a CutSink in drawing
// order: fills and cut stroke outlines as filled paths, stroke runs as
// polylines.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "gui/vector/paint.h"

namespace morvane::gui {

// Receives the pieces of a cut shape.
class CutSink {
 public:
  // points[0..count) joined by straight lines, stroked with paint (it never
  // fills); closed joins the last point to the first.
  virtual void polygon(const QPointF* points, int count, bool closed, const Paint& paint) = 0;
  // A path filled with paint, with its own fill rule.
  virtual void path(const QPainterPath& path, const Paint& paint) = 0;

 protected:
  ~CutSink() = default;
};

// What of shape, painted with paint, lies inside clip: its fill intersected
// with the clip's path; its stroke cut into runs (cutStroke) when the clip is
// a rectangle, else its stroke's outline intersected with the clip and filled.
void cut(const QPainterPath& shape, const Paint& paint, const DeviceClip& clip, CutSink& sink);

// The stroke of shape cut into the runs of its outline (curves flattened)
// that lie inside rect, each an open polyline. A run that wraps around the
// start of a closed outline is one run; an outline nothing was cut from stays
// one closed polyline. Where a run was cut, its end is drawn back by half the
// width, so that a square or round cap ends at the edge rather than beyond
// it; a dashed run starts its pattern where the uncut outline would be at
// that point. paint strokes and does not fill.
void cutStroke(const QPainterPath& shape, const QRectF& rect, const Paint& paint, CutSink& sink);

// The stretch t0..t1 (0 <= t0 <= t1 <= 1) of the segment a -> b inside rect
// (Liang and Barsky's clipping); false when none of it is inside.
bool clipSegment(QPointF a, QPointF b, const QRectF& rect, double& t0, double& t1);

}  // namespace morvane::gui

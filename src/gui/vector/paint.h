// SPDX-License-Identifier: GPL-3.0-or-later
// What the vector writers share about a shape: how it is painted, and the
// clip it is drawn under, both in device pixels.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRgb>
#include <Qt>

#include <optional>
#include <vector>

namespace morvane::gui {

// How a shape is painted once the transform and the opacity are applied,
// all lengths in device pixels. Colours keep their alpha; a colour with alpha
// 0 does not paint at all (fills / strokes false). Fields that do not apply
// keep their defaults, so that two equal paints compare equal.
struct Paint {
  bool fills = false;
  bool strokes = false;
  QRgb fill = 0;
  QRgb stroke = 0;
  double width = 1.0;
  Qt::PenCapStyle cap = Qt::SquareCap;
  Qt::PenJoinStyle join = Qt::BevelJoin;
  double miterLimit = 2.0;
  std::vector<double> dashes;  // on, off, on, ... in pixels; empty for a solid line
  double dashOffset = 0.0;

  bool operator==(const Paint&) const = default;
};

// A clip in device pixels: the region drawn into. rect is set when the
// region is an axis-aligned rectangle (the usual case: QCustomPlot clips every
// layer to a rectangle); path always holds it.
struct DeviceClip {
  QPainterPath path;
  std::optional<QRectF> rect;
};

}  // namespace morvane::gui

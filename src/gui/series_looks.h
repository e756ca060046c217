// SPDX-License-Identifier: GPL-3.0-or-later
// How a series looks when QCustomPlot draws it: its markers, pens and colours.
//
// A plot style gives sizes in points (1/72 inch) and markers as letters
// (o + . * x s d ^ v < > p h); these give QCustomPlot's shapes and sizes in
// pixels at the screen's 96 dots per inch. With the View's legend on, groups
// of specimens take the colours of one palette in turn and, once all of them
// are used, markers that tell the groups of one colour apart.
#pragma once

#include <QColor>
#include <QPainterPath>

#include <array>
#include <string>

#include <qcustomplot.h>

#include "display/palette.h"
#include "display/plot.h"

namespace morvane::gui {

// The QCustomPlot scatter shape for a marker letter of a plot style
// (o + . * x s d ^ v < > p h); '\0' or an unknown letter gives ssNone.
QCPScatterStyle::ScatterShape scatterShape(char marker);

// Sizes in pixels for sizes in points (1/72 inch) at the screen's 96 dots per
// inch. A '.' marker is drawn at a third of its size, as plot styles mean it,
// but never smaller than two pixels; a line is at least one pixel wide.
double markerPixels(char marker, double markerSize);
double linePixels(double lineWidth);

// How the View options draw a series, where that differs from the model.
struct SeriesLook {
  QColor color;
  char marker = '\0';
  bool listed = false;      // has an entry in the legend
  bool emphasized = false;  // larger, with a thicker pen and a white outline
};

// The means on top: their markers and pens this many times larger, on a white
// outline this many pixels wide around every stroke.
constexpr double kEmphasis = 2.0;
constexpr double kOutlinePixels = 1.5;

// The colours of the groups in the legend: the Okabe-Ito palette, which
// readers with any common colour blindness still tell apart, without its
// black (the means') and its yellow (too pale on white).
extern const std::array<QColor, kGroupPalette.size()> kGroupColors;

// A marker other than own for the n-th set (n >= 1) of groups that share a
// colour, the first set keeping its own markers.
char groupMarker(int n, char own);

// The pen style of a plot style's line ("--", ":", "-." or solid), and
// whether the line is drawn at all (not empty, not "none").
Qt::PenStyle penStyle(const std::string& lineStyle);
bool hasLine(const std::string& lineStyle);

// A colour of red, green and blue in [0, 1]; each is clamped to that range.
QColor toColor(const std::array<double, 3>& rgb);

// The markers of s drawn as marker in color, scale times its size and pen.
QCPScatterStyle scatterStyle(const Series& s, char marker, const QColor& color, double scale);

// A curve whose markers stand on a white outline, so that they read over
// whatever lies under them. All outlines come first: a marker of the curve
// is never hidden by the outline of its neighbour.
class OutlinedCurve : public QCPCurve {
 public:
  using QCPCurve::QCPCurve;

 protected:
  void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& points,
                       const QCPScatterStyle& style) const override;
};

}  // namespace morvane::gui

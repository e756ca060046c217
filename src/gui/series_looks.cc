// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/series_looks.h"

#include <algorithm>
#include <cmath>

namespace morvane::gui {
namespace {

// Screen pixels per point at 96 pixels per inch: a 6 pt marker comes out at 8 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The markers that tell groups of the same colour apart, once the colours
// have all been used.
constexpr char kGroupMarkers[] = "osd^v<>ph*x+";

// A star with `arms` points around the origin, outer radius 3 (the custom
// paths of QCPScatterStyle are drawn at size / 6 times their coordinates).
QPainterPath starPath(int arms, double innerRadius) {
  // Gives 2×arms vertices, alternating outer radius 3 and innerRadius, spaced π/arms apart and
  // starting straight up (−π/2, with y pointing down). With 5 arms the vertices are 36° apart.
  QPainterPath path;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < 2 * arms; ++i) {
    const double r = i % 2 == 0 ? 3.0 : innerRadius;
    const double angle = -pi / 2.0 + i * pi / arms;
    const QPointF p(r * std::cos(angle), r * std::sin(angle));
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  return path;
}

// A triangle pointing left (direction -1) or right (direction +1).
QPainterPath sideTrianglePath(int direction) {
  // The tip is at x = 3·direction and the base at the opposite side, spanning y from −3 to 3.
  QPainterPath path;
  path.moveTo(3.0 * direction, 0.0);
  path.lineTo(-3.0 * direction, -3.0);
  path.lineTo(-3.0 * direction, 3.0);
  path.closeSubpath();
  return path;
}

}  // namespace

// Built once at static initialisation; each entry is the palette entry of the same index, read as
// RGB fractions.
const std::array<QColor, kGroupPalette.size()> kGroupColors = [] {
  std::array<QColor, kGroupPalette.size()> colors;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    colors[i] = QColor::fromRgbF(static_cast<float>(kGroupPalette[i][0]),
                                 static_cast<float>(kGroupPalette[i][1]),
                                 static_cast<float>(kGroupPalette[i][2]));
  }
  return colors;
}();

// Any style other than "--", ":" and "-." is solid; whether a line is drawn at all is decided by
// hasLine.
Qt::PenStyle penStyle(const std::string& lineStyle) {
  if (lineStyle == "--") return Qt::DashLine;
  if (lineStyle == ":") return Qt::DotLine;
  if (lineStyle == "-.") return Qt::DashDotLine;
  return Qt::SolidLine;
}

bool hasLine(const std::string& lineStyle) { return !lineStyle.empty() && lineStyle != "none"; }

QColor toColor(const std::array<double, 3>& rgb) {
  // Each channel is clamped to the range 0 to 1 before conversion.
  return QColor::fromRgbF(static_cast<float>(std::clamp(rgb[0], 0.0, 1.0)),
                          static_cast<float>(std::clamp(rgb[1], 0.0, 1.0)),
                          static_cast<float>(std::clamp(rgb[2], 0.0, 1.0)));
}

// Markers with no shape give an empty style straight away. The pen width and the marker size both
// scale by scale, and the four custom shapes get their paths only after the style has been built.
QCPScatterStyle scatterStyle(const Series& s, char marker, const QColor& color, double scale) {
  const auto shape = scatterShape(marker);
  if (shape == QCPScatterStyle::ssNone) return QCPScatterStyle(QCPScatterStyle::ssNone);
  QPen pen(color);
  pen.setWidthF(scale * linePixels(s.lineWidth));
  const QBrush brush = s.markerFilled ? QBrush(color) : QBrush(Qt::NoBrush);
  QCPScatterStyle style(shape, pen, brush, markerPixels(marker, scale * s.markerSize));
  switch (marker) {
    case 'p': style.setCustomPath(starPath(5, 1.2)); break;
    case 'h': style.setCustomPath(starPath(6, 1.6)); break;
    case '<': style.setCustomPath(sideTrianglePath(-1)); break;
    case '>': style.setCustomPath(sideTrianglePath(1)); break;
    default: break;
  }
  return style;
}

void OutlinedCurve::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& points,
                                    const QCPScatterStyle& style) const {
  // Draws the markers twice: first a white copy whose pen is kOutlinePixels wider on each side,
  // with round joins and a white fill when the marker is filled, then the real style on top, so
  // each marker sits inside a white halo.
  QCPScatterStyle outline = style;
  QPen pen = style.pen();
  pen.setColor(Qt::white);
  pen.setWidthF(pen.widthF() + 2.0 * kOutlinePixels);
  pen.setJoinStyle(Qt::RoundJoin);
  outline.setPen(pen);
  if (style.brush().style() != Qt::NoBrush) outline.setBrush(QBrush(Qt::white));
  QCPCurve::drawScatterPlot(painter, points, outline);
  QCPCurve::drawScatterPlot(painter, points, style);
}

// Removes own from the list so no other group gets that marker, then cycles through the rest with
// n counted from 1. With own 'o', 11 markers remain: n = 1 gives 's' and n = 12 gives 's' again.
// When own is not in the list, all 12 cycle.
char groupMarker(int n, char own) {
  std::string markers(kGroupMarkers);
  markers.erase(std::remove(markers.begin(), markers.end(), own), markers.end());
  return markers[static_cast<std::size_t>(n - 1) % markers.size()];
}

QCPScatterStyle::ScatterShape scatterShape(char marker) {
  switch (marker) {
    case 'o': return QCPScatterStyle::ssCircle;
    case '+': return QCPScatterStyle::ssPlus;
    case '.': return QCPScatterStyle::ssDisc;
    case '*': return QCPScatterStyle::ssStar;
    case 'x': return QCPScatterStyle::ssCross;
    case 's': return QCPScatterStyle::ssSquare;
    case 'd': return QCPScatterStyle::ssDiamond;
    case '^': return QCPScatterStyle::ssTriangle;
    case 'v': return QCPScatterStyle::ssTriangleInverted;
    case '<':
    case '>':
    case 'p':
    case 'h': return QCPScatterStyle::ssCustom;
    default: return QCPScatterStyle::ssNone;
  }
}

// Negative sizes count as 0. A '.' is drawn as a disc at a third of the size, but never under 2
// pixels: a size of 6 gives 8 pixels for other markers and max(2, 2.67) = 2.67 for '.'.
double markerPixels(char marker, double markerSize) {
  const double size = std::max(0.0, markerSize) * kPixelsPerPoint;
  return marker == '.' ? std::max(2.0, size / 3.0) : size;
}

// For example, 0.5 pt gives 0.67 pixels, which is raised to 1.
double linePixels(double lineWidth) {
  // Thinner than a pixel would only show as a faint grey.
  return std::max(1.0, lineWidth * kPixelsPerPoint);
}

}  // namespace morvane::gui

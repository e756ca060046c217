/*
 * Turns QPainter calls into calls on output primitives (circle, ellipse, polygon, path, image)
 * that take device coordinates and a resolved Paint. begin resets all state and starts a document.
 * updateState records the transform, pen, brush, opacity and clip, and marks the paint or clip as
 * stale; currentPaint and clipIndex rebuild them lazily on the next draw. Each draw call maps its
 * geometry to device coordinates, grows its bounds by the stroke's reach and classifies it against
 * the clip. A shape outside the clip is dropped. A shape across the clip is either cut here, when
 * cutsAtClip() says so, or written whole. Distinct clips are kept once each in clips_ and referred
 * to by index.
 */
#include "gui/vector_engine.h"

#include <QGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace morvane::gui {
namespace {

constexpr double kSqrt2 = 1.41421356237309504880;

// Reduces a brush to one colour: a pattern brush gives its colour, a gradient its first stop, and
// a gradient with no stops falls back to brush.color().
QColor colourOf(const QBrush& brush) {
  // A gradient is drawn in its first colour.
  if (const QGradient* gradient = brush.gradient(); gradient && !gradient->stops().isEmpty()) {
    return gradient->stops().front().second;
  }
  return brush.color();
}

// Opacity scales only alpha: alpha 200 at opacity 0.5 becomes lround(100.0) = 100; at 1 or above
// the colour is returned unchanged.
QRgb withOpacity(const QColor& colour, double opacity) {
  const QRgb rgba = colour.rgba();
  if (opacity >= 1.0) return rgba;
  return qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba),
               static_cast<int>(std::lround(qAlpha(rgba) * opacity)));
}

// How far a stroke reaches beyond the shape's outline: half the width, times
// the miter limit for miter joins and the diagonal of a square cap otherwise.
double reach(const Paint& paint) {
  if (!paint.strokes) return 0.0;
  // The factor is at least √2 so that a square cap's corner is covered: width 4 with a round join
  // reaches 2 × 1.414 = 2.83, and with a miter join and limit 3 it reaches 2 × 3 = 6.
  const double factor = paint.join == Qt::MiterJoin ? std::max(paint.miterLimit, kSqrt2) : kSqrt2;
  return paint.width / 2.0 * factor;
}

QRectF boundsOf(const QPointF* points, int count) {
  // Reads points[0] unconditionally, so count must be at least 1; every caller passes two or more.
  double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
  for (int i = 1; i < count; ++i) {
    left = std::min(left, points[i].x());
    right = std::max(right, points[i].x());
    top = std::min(top, points[i].y());
    bottom = std::max(bottom, points[i].y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The rectangle a path outlines, when it is one with edges along the axes.
std::optional<QRectF> rectangleOf(const QPainterPath& path) {
  const int n = path.elementCount();
  // A rectangle is a moveTo and three lineTo (closed implicitly), or four lineTo with the last
  // back at the start; any other element count, or any curve, is not one.
  if (n != 4 && n != 5) return std::nullopt;
  const QRectF box = path.controlPointRect();
  const auto onEdges = [&](QPointF p) {
    return (p.x() == box.left() || p.x() == box.right()) &&
           (p.y() == box.top() || p.y() == box.bottom());
  };
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo())) return std::nullopt;
    const QPointF p(e.x, e.y);
    // The last point is paired with the first, so every edge, including the closing one, must keep
    // either its x or its y; a diagonal edge rejects the path.
    const QPointF next = i + 1 < n ? QPointF(path.elementAt(i + 1)) : QPointF(path.elementAt(0));
    if (!onEdges(p) || (p.x() != next.x() && p.y() != next.y())) return std::nullopt;
  }
  return box;
}

// The stretch t0..t1 (0 <= t0 <= t1 <= 1) of the segment a -> b inside rect
// (Liang and Barsky's clipping); false when none of it is inside.
bool clipSegment(QPointF a, QPointF b, const QRectF& rect, double& t0, double& t1) {
  // Each edge gives a pair (p, q); where p < 0 the segment enters and t0 rises, where p > 0 it
  // leaves and t1 falls. Example: a = (-10,5), b = (10,5), rect 0..10 square: p0 = -20, q0 = -10
  // gives t0 = 0.5; p1 = 20, q1 = 20 gives t1 = 1; dy = 0 and both q's are 5, so the result is
  // (0,5)..(10,5).
  t0 = 0.0;
  t1 = 1.0;
  const double dx = b.x() - a.x();
  const double dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(),
                       rect.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: wholly outside when q < 0, otherwise no constraint from it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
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

// A rectangle clip matches only an equal rectangle clip; path clips compare by path, and a
// rectangle never matches a path clip.
bool sameClip(const DeviceClip& a, const DeviceClip& b) {
  if (a.rect.has_value() != b.rect.has_value()) return false;
  return a.rect ? *a.rect == *b.rect : a.path == b.path;
}

}  // namespace

// Writes v in fixed notation with trailing zeros and a bare point trimmed: 1.500 gives "1.5",
// 2.000 gives "2". Non-finite values become 0, and magnitudes are clamped to 1e9.
void appendNumber(std::string& out, double v, int decimals) {
  if (!std::isfinite(v)) v = 0.0;
  v = std::clamp(v, -1e9, 1e9);
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  const char* last = result.ptr;
  if (decimals > 0) {
    while (last[-1] == '0') --last;
    if (last[-1] == '.') --last;
  }
  // A small negative value can round to "-0" (-0.0001 at 3 decimals gives "-0.000", trimmed to
  // "-0"); it is written as "0".
  if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    out.push_back('0');
    return;
  }
  out.append(buffer, static_cast<std::size_t>(last - buffer));
}

// With AllFeatures claimed, QPainter passes gradients, transforms and the like straight to the
// engine instead of emulating them.
VectorEngine::VectorEngine(QSize size, int dpi)
    : QPaintEngine(QPaintEngine::AllFeatures), size_(size), dpi_(dpi) {}

// Every begin clears the previous output, the clip list and the cached paint, so the engine can be
// painted again and each painter gets a fresh document.
bool VectorEngine::begin(QPaintDevice*) {
  transform_ = QTransform();
  pen_ = QPen();
  brush_ = QBrush();
  opacity_ = 1.0;
  smoothImages_ = false;
  paintDirty_ = true;
  clip_.reset();
  clipEnabled_ = false;
  clipDirty_ = false;
  clipIndex_ = -1;
  clips_.clear();
  out_.clear();
  beginDocument();
  return true;
}

bool VectorEngine::end() {
  endDocument();
  return true;
}

void VectorEngine::updateState(const QPaintEngineState& state) {
  const DirtyFlags dirty = state.state();
  // The transform first: a clip comes in the coordinates it sets.
  if (dirty & DirtyTransform) {
    transform_ = state.transform();
    paintDirty_ = true;
  }
  if (dirty & DirtyPen) {
    pen_ = state.pen();
    paintDirty_ = true;
  }
  if (dirty & DirtyBrush) {
    brush_ = state.brush();
    paintDirty_ = true;
  }
  if (dirty & DirtyOpacity) {
    opacity_ = state.opacity();
    paintDirty_ = true;
  }
  if (dirty & DirtyHints) {
    // Of the render hints, only smooth pixmap scaling is kept, for images.
    smoothImages_ = state.renderHints().testFlag(QPainter::SmoothPixmapTransform);
  }
  if (dirty & DirtyClipRegion) {
    QPainterPath region;
    // A region clip is turned into a path and then handled like a clip path.
    region.addRegion(state.clipRegion());
    applyClip(region, state.clipOperation());
  }
  if (dirty & DirtyClipPath) applyClip(state.clipPath(), state.clipOperation());
  if (dirty & DirtyClipEnabled) {
    // Only the flag changes; the stored clip stays, and clipIndex re-resolves on the next draw.
    clipEnabled_ = state.isClipEnabled();
    clipDirty_ = true;
  }
}

// Clips are held in device coordinates, mapped through the transform in force, so a later
// transform change does not move them. ReplaceClip, or IntersectClip with no enabled clip, simply
// takes the new shape.
void VectorEngine::applyClip(const QPainterPath& logical, Qt::ClipOperation operation) {
  clipDirty_ = true;
  if (operation == Qt::NoClip) {
    clip_.reset();
    clipEnabled_ = false;
    return;
  }
  DeviceClip next;
  next.path = transform_.map(logical);
  next.rect = rectangleOf(next.path);
  if (operation == Qt::IntersectClip && clip_ && clipEnabled_) {
    // Two rectangles are intersected directly, without a path boolean. Otherwise the paths are
    // intersected and the result is tested again, in case it is a rectangle.
    if (clip_->rect && next.rect) {
      next.rect = clip_->rect->intersected(*next.rect);
      next.path = QPainterPath();
      next.path.addRect(*next.rect);
    } else {
      next.path = clip_->path.intersected(next.path);
      next.rect = rectangleOf(next.path);
    }
  }
  clip_ = std::move(next);
  clipEnabled_ = true;
}

// Resolved lazily, only after a clip change. Returns -1 when clipping is off; otherwise the index
// of an equal clip already in clips_, found by linear search, or of a newly appended one, so
// clipping twice to the same rectangle gives the same index.
int VectorEngine::clipIndex() {
  if (!clipDirty_) return clipIndex_;
  clipDirty_ = false;
  clipIndex_ = -1;
  if (!clipEnabled_ || !clip_) return clipIndex_;
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    if (sameClip(clips_[i], *clip_)) return clipIndex_ = static_cast<int>(i);
  }
  clips_.push_back(*clip_);
  return clipIndex_ = static_cast<int>(clips_.size()) - 1;
}

// Rebuilt only after a change to the transform, pen, brush or opacity. A pen or brush that is
// NoPen, NoBrush or fully transparent after opacity contributes nothing.
const Paint& VectorEngine::currentPaint() {
  if (!paintDirty_) return paint_;
  paintDirty_ = false;
  Paint p;
  if (pen_.style() != Qt::NoPen) {
    const QRgb colour = withOpacity(colourOf(pen_.brush()), opacity_);
    if (qAlpha(colour) > 0) {
      p.strokes = true;
      p.stroke = colour;
      double width = pen_.widthF();
      if (width <= 0.0) {
        width = 1.0;  // a zero-width pen draws one pixel wide whatever the transform
      } else if (!pen_.isCosmetic()) {
        // A non-cosmetic width scales with the transform's mean scale: width 2 under scale(3,3)
        // has determinant 9 and becomes 6; under scale(4,1) it becomes 4.
        width *= std::sqrt(std::abs(transform_.determinant()));
      }
      p.width = width;
      p.cap = pen_.capStyle();
      // SvgMiterJoin is treated as a miter join; miterLimit is set only for miter joins.
      p.join = pen_.joinStyle() == Qt::SvgMiterJoin ? Qt::MiterJoin : pen_.joinStyle();
      if (p.join == Qt::MiterJoin) p.miterLimit = pen_.miterLimit();
      if (pen_.style() != Qt::SolidLine) {
        // The pattern is in pen widths, and a thin pen's dashes are as long
        // as a one-pixel pen's.
        const double unit = std::max(width, 1.0);
        double total = 0.0;
        for (const qreal d : pen_.dashPattern()) {
          // With pattern {4, 2} a 0.5-wide pen gets {4, 2} and a 3-wide pen gets {12, 6}; the
          // offset is scaled the same way.
          p.dashes.push_back(d * unit);
          total += d;
        }
        if (total > 0.0) {
          p.dashOffset = pen_.dashOffset() * unit;
        } else {
          // A pattern summing to zero is dropped, so the line is drawn solid.
          p.dashes.clear();
        }
      }
    }
  }
  if (brush_.style() != Qt::NoBrush) {
    const QRgb colour = withOpacity(colourOf(brush_), opacity_);
    if (qAlpha(colour) > 0) {
      p.fills = true;
      p.fill = colour;
    }
  }
  paint_ = std::move(p);
  return paint_;
}

// Has the side effect of resolving clipIndex(). Bounds grow by the stroke's reach. For a path
// clip, bounds that meet its control rectangle without lying inside the path count as across, even
// if they miss the shape; cut then finds nothing to draw.
VectorEngine::Side VectorEngine::sideOf(QRectF bounds, const Paint& paint) {
  const int index = clipIndex();
  if (index < 0) return Side::kInside;
  const double r = reach(paint);
  bounds.adjust(-r, -r, r, r);
  const DeviceClip& clip = clips_[static_cast<std::size_t>(index)];
  if (clip.rect) {
    if (clip.rect->contains(bounds)) return Side::kInside;
    return clip.rect->intersects(bounds) ? Side::kAcross : Side::kOutside;
  }
  if (!clip.path.controlPointRect().intersects(bounds)) return Side::kOutside;
  return clip.path.contains(bounds) ? Side::kInside : Side::kAcross;
}

void VectorEngine::drawEllipse(const QRectF& rect) {
  const Paint& paint = currentPaint();
  if (!paint.fills && !paint.strokes) return;
  // Rotation or shear turns the ellipse into a general shape, so it goes as a mapped path. Under
  // scale and translation only the centre and radii are mapped: a 10 × 6 rect under scale(2, -1)
  // has rx 10 and ry 3.
  if (transform_.type() > QTransform::TxScale) {
    QPainterPath shape;
    shape.addEllipse(rect);
    devicePath(transform_.map(shape), paint);
    return;
  }
  const QPointF centre = transform_.map(rect.center());
  const double rx = std::abs(rect.width() * transform_.m11()) / 2.0;
  const double ry = std::abs(rect.height() * transform_.m22()) / 2.0;
  switch (sideOf(QRectF(centre.x() - rx, centre.y() - ry, 2.0 * rx, 2.0 * ry), paint)) {
    case Side::kOutside:
      return;
    case Side::kAcross:
      if (cutsAtClip()) {
        QPainterPath shape;
        shape.addEllipse(centre, rx, ry);
        cut(shape, paint);
        return;
      }
      // When cutsAtClip() is false, a shape across the clip is written whole, just like one inside
      // it.
      break;
    case Side::kInside:
      break;
  }
  // Radii equal to within a relative 1e-9 are written as a circle.
  if (std::abs(rx - ry) <= 1e-9 * std::max(rx, ry)) {
    circle(centre, rx, paint);
  } else {
    ellipse(centre, rx, ry, paint);
  }
}

void VectorEngine::drawPath(const QPainterPath& shape) {
  if (shape.isEmpty()) return;
  const Paint& paint = currentPaint();
  if (!paint.fills && !paint.strokes) return;
  // The identity check skips mapping, and so copying, the path.
  devicePath(transform_.isIdentity() ? shape : transform_.map(shape), paint);
}

void VectorEngine::devicePath(const QPainterPath& shape, const Paint& paint) {
  switch (sideOf(shape.controlPointRect(), paint)) {
    case Side::kOutside:
      return;
    case Side::kAcross:
      if (cutsAtClip()) {
        cut(shape, paint);
        return;
      }
      break;
    case Side::kInside:
      break;
  }
  path(shape, paint);
}

void VectorEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
  if (count < 2) return;
  const Paint& paint = currentPaint();
  if (!paint.fills && !paint.strokes) return;
  // points_ is a reused buffer, so repeated polygons do not allocate.
  points_.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) points_[static_cast<std::size_t>(i)] = transform_.map(points[i]);
  const Qt::FillRule rule = mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill;
  if (mode == PolylineMode && paint.fills) {
    // A polyline is never filled.
    Paint line = paint;
    line.fills = false;
    line.fill = 0;
    devicePolygon(points_.data(), count, false, rule, line);
    return;
  }
  // Only polyline mode leaves the figure open; odd-even mode fills odd-even, every other mode
  // winding.
  devicePolygon(points_.data(), count, mode != PolylineMode, rule, paint);
}

void VectorEngine::drawLines(const QLineF* lines, int count) {
  // The Paint is copied because its fill is cleared for lines; each line is classified and written
  // on its own as an open two-point polyline.
  Paint line = currentPaint();
  line.fills = false;
  line.fill = 0;
  if (!line.strokes) return;
  for (int i = 0; i < count; ++i) {
    const QPointF ends[2] = {transform_.map(lines[i].p1()), transform_.map(lines[i].p2())};
    devicePolygon(ends, 2, false, Qt::WindingFill, line);
  }
}

void VectorEngine::drawRects(const QRectF* rects, int count) {
  const Paint& paint = currentPaint();
  if (!paint.fills && !paint.strokes) return;
  for (int i = 0; i < count; ++i) {
    const QRectF& r = rects[i];
    // Corners are mapped one by one, so a rotated rectangle becomes a rotated quadrilateral.
    const QPointF corners[4] = {transform_.map(r.topLeft()), transform_.map(r.topRight()),
                                transform_.map(r.bottomRight()), transform_.map(r.bottomLeft())};
    devicePolygon(corners, 4, true, Qt::WindingFill, paint);
  }
}

void VectorEngine::devicePolygon(const QPointF* points, int count, bool closed,
                                 Qt::FillRule rule, const Paint& paint) {
  switch (sideOf(boundsOf(points, count), paint)) {
    case Side::kOutside:
      return;
    case Side::kAcross:
      if (cutsAtClip()) {
        // The points are rebuilt as a path keeping the fill rule, so cut can intersect it with the
        // clip.
        QPainterPath shape;
        shape.setFillRule(rule);
        shape.moveTo(points[0]);
        for (int i = 1; i < count; ++i) shape.lineTo(points[i]);
        if (closed) shape.closeSubpath();
        cut(shape, paint);
        return;
      }
      break;
    case Side::kInside:
      break;
  }
  polygon(points, count, closed, rule, paint);
}

void VectorEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) {
  drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
}

void VectorEngine::drawImage(const QRectF& target, const QImage& picture, const QRectF& source,
                             Qt::ImageConversionFlags) {
  if (picture.isNull() || target.isEmpty()) return;
  // The source is widened to whole pixels and limited to the picture; a copy is made only when
  // part of the picture is taken.
  const QRect taken = source.toAlignedRect().intersected(picture.rect());
  if (taken.isEmpty()) return;
  const QImage piece = taken == picture.rect() ? picture : picture.copy(taken);
  // Maps piece pixels onto the target: a 100 × 50 piece drawn into 200 × 100 at (10, 20) is scaled
  // by (2, 2) and moved by (10, 20). The device transform is applied after it.
  const QTransform place(target.width() / taken.width(), 0.0, 0.0,
                         target.height() / taken.height(), target.x(), target.y());
  const QTransform toDevice = place * transform_;
  // An image is tested with an empty Paint, so it gets no reach. Only an image wholly outside the
  // clip is skipped; the rest is written whole, never cut.
  if (sideOf(toDevice.mapRect(QRectF(piece.rect())), Paint()) == Side::kOutside) return;
  image(piece, toDevice);
}

// Reached only after sideOf returned across, so clipIndex() is at least 0 here. The fill is cut as
// an area and written without a stroke.
void VectorEngine::cut(const QPainterPath& shape, const Paint& paint) {
  const DeviceClip& clip = clips_[static_cast<std::size_t>(clipIndex())];
  if (paint.fills) {
    Paint area;
    area.fills = true;
    area.fill = paint.fill;
    const QPainterPath inside = shape.intersected(clip.path);
    if (!inside.isEmpty()) path(inside, area);
  }
  if (!paint.strokes) return;
  Paint line = paint;
  line.fills = false;
  line.fill = 0;
  if (clip.rect) {
    cutStroke(shape, *clip.rect, line);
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
    // QPainterPathStroker takes dashes in multiples of the width, so the device lengths are
    // divided by it again.
    for (const double d : paint.dashes) pattern.push_back(d / paint.width);
    stroker.setDashPattern(pattern);
    stroker.setDashOffset(paint.dashOffset / paint.width);
  }
  const QPainterPath outline = stroker.createStroke(shape).intersected(clip.path);
  if (outline.isEmpty()) return;
  Paint ink;
  ink.fills = true;
  ink.fill = paint.stroke;
  path(outline, ink);
}

// The stroke of shape cut into the runs of its outline (curves flattened)
// that lie inside rect, each an open polyline. A run that wraps around the
// start of a closed outline is one run. Where a run was cut, its end is drawn
// back by half the width, so that a square or round cap ends at the edge
// rather than beyond it; a dashed run starts its pattern where the uncut
// outline would be at that point.
void VectorEngine::cutStroke(const QPainterPath& shape, const QRectF& rect, const Paint& paint) {
  struct Run {
    std::vector<QPointF> points;
    double start = 0.0;  // distance along the outline to its first point
    bool cutStart = false;
    bool cutEnd = false;
  };
  // Flat caps end exactly at a point, so nothing is drawn back.
  const double half = paint.cap == Qt::FlatCap ? 0.0 : paint.width / 2.0;
  // Moves `end` towards `towards` by half, at most the whole way.
  const auto drawBack = [&](QPointF& end, QPointF towards) {
    // From end (0,0) towards (10,0) with half 2, end moves to (2,0); towards (1,0) it stops at
    // (1,0).
    const double length = std::hypot(towards.x() - end.x(), towards.y() - end.y());
    if (length > 0.0) end += (towards - end) * (std::min(half, length) / length);
  };
  const auto drawRun = [&](Run& run) {
    // A run of one point, from a segment touching the rectangle at a corner, draws nothing.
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
      // The start distance grows by what was drawn back, so the dashes keep their place along the
      // outline.
      start += std::hypot(run.points[0].x() - before.x(), run.points[0].y() - before.y());
    }
    if (half > 0.0 && run.cutEnd) {
      const std::size_t n = run.points.size();
      drawBack(run.points[n - 1], run.points[n - 2]);
    }
    const int count = static_cast<int>(run.points.size());
    if (paint.dashes.empty()) {
      polygon(run.points.data(), count, false, Qt::WindingFill, paint);
    } else {
      Paint shifted = paint;
      // Advancing the offset by the run's distance starts the pattern mid-phase, where the uncut
      // outline would have it.
      shifted.dashOffset += start;
      polygon(run.points.data(), count, false, Qt::WindingFill, shifted);
    }
  };

  // Each subpath is walked on its own, with its own distance count, as a flattened polygon.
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
        // A new run starts after a gap, or when the segment enters the rectangle partway (t0 > 0);
        // a segment entering at 30% starts a cut run at that point, at distance travelled + 0.3 ×
        // length.
        if (!inRun || t0 > 0.0) {
          runs.emplace_back();
          runs.back().points.push_back(a + t0 * (b - a));
          runs.back().start = travelled + t0 * length;
          runs.back().cutStart = t0 > 0.0;
          inRun = true;
        }
        runs.back().points.push_back(a + t1 * (b - a));
        // Leaving partway ends the run, so the next segment inside starts another.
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
    // The outline starts inside at distance 0 and is still inside at its end, so its last run
    // joins the first across the closing point.
    if (closed && inRun && !runs.front().cutStart && runs.front().start == 0.0) {
      if (runs.size() == 1) {
        // Nothing of it was cut after all.
        polygon(outline.constData(), static_cast<int>(outline.size()) - 1, true, Qt::WindingFill,
                paint);
        continue;
      }
      // The last run goes on into the first across the closing point.
      Run& last = runs.back();
      // The first run's first point is the closing point the last run already ends on, so it is
      // skipped.
      last.points.insert(last.points.end(), runs.front().points.begin() + 1,
                         runs.front().points.end());
      last.cutEnd = runs.front().cutEnd;
      runs.erase(runs.begin());
    }
    for (Run& run : runs) drawRun(run);
  }
}

}  // namespace morvane::gui

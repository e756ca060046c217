// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/vector/vector_engine.h"

#include <QGradient>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "gui/vector/clip.h"

namespace morvane::gui {
namespace {

constexpr double kSqrt2 = 1.41421356237309504880;

QColor colourOf(const QBrush& brush) {
  // A gradient is drawn in its first colour.
  if (const QGradient* gradient = brush.gradient(); gradient && !gradient->stops().isEmpty()) {
    return gradient->stops().front().second;
  }
  return brush.color();
}

// Scales the colour's alpha by the painter's opacity and rounds it: alpha 200 at opacity 0.5 gives
// 100. An opacity of 1 or more returns the colour as it is, and opacity 0 gives alpha 0, which
// currentPaint treats as painting nothing.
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
  // The miter limit is never taken below √2, so that a square cap's corner is still covered. For
  // example, width 2 with miter limit 4 reaches 1 × 4 = 4 px, and width 2 with a round join
  // reaches about 1.41 px.
  const double factor = paint.join == Qt::MiterJoin ? std::max(paint.miterLimit, kSqrt2) : kSqrt2;
  return paint.width / 2.0 * factor;
}

// Reads points[0] unguarded, so count must be at least 1. The callers pass 2 or more points.
QRectF boundsOf(const QPointF* points, int count) {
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
  // A rectangle is a moveTo followed by three or four lineTos; the fourth, back to the start, is
  // optional. Any other element count is not a rectangle.
  if (n != 4 && n != 5) return std::nullopt;
  const QRectF box = path.controlPointRect();
  const auto onEdges = [&](QPointF p) {
    return (p.x() == box.left() || p.x() == box.right()) &&
           (p.y() == box.top() || p.y() == box.bottom());
  };
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    // The first element must be a moveTo and every later one a lineTo, so any curve rejects the
    // path.
    if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo())) return std::nullopt;
    const QPointF p(e.x, e.y);
    const QPointF next = i + 1 < n ? QPointF(path.elementAt(i + 1)) : QPointF(path.elementAt(0));
    // Each point must sit on a corner of the bounding box, and the edge to the next point
    // (wrapping to the first) must be horizontal or vertical.
    if (!onEdges(p) || (p.x() != next.x() && p.y() != next.y())) return std::nullopt;
  }
  return box;
}

// A rectangle clip and a path clip never count as the same, even when they cover the same region;
// each then gets its own index.
bool sameClip(const DeviceClip& a, const DeviceClip& b) {
  if (a.rect.has_value() != b.rect.has_value()) return false;
  return a.rect ? *a.rect == *b.rect : a.path == b.path;
}

}  // namespace

void appendNumber(std::string& out, double v, int decimals) {
  // Fixed notation with decimals 2 to 6 stays short once the value is within ±1e9, so the 40-byte
  // buffer holds the text.
  if (!std::isfinite(v)) v = 0.0;
  v = std::clamp(v, -1e9, 1e9);
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  const char* last = result.ptr;
  // In fixed format with decimals above 0 there is always a point, so trimming stops there at the
  // latest: 12.50 becomes "12.5", 12.00 becomes "12".
  if (decimals > 0) {
    while (last[-1] == '0') --last;
    if (last[-1] == '.') --last;
  }
  // A small negative such as -0.001 at two decimals prints "-0.00" and trims to "-0", which is
  // written as "0".
  if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    out.push_back('0');
    return;
  }
  out.append(buffer, static_cast<std::size_t>(last - buffer));
}

VectorEngine::VectorEngine(QSize size, int dpi)
    : QPaintEngine(QPaintEngine::AllFeatures), size_(size), dpi_(dpi) {}

// Every piece of state is reset, including the clip list and the output, so a document holds
// nothing from an earlier one.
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
    smoothImages_ = state.renderHints().testFlag(QPainter::SmoothPixmapTransform);
  }
  // A region clip is turned into a path and then takes the same route as a path clip.
  if (dirty & DirtyClipRegion) {
    QPainterPath region;
    region.addRegion(state.clipRegion());
    applyClip(region, state.clipOperation());
  }
  if (dirty & DirtyClipPath) applyClip(state.clipPath(), state.clipOperation());
  // Enabling or disabling the clip leaves clip_ as it is; clipDirty_ makes the next clipIndex call
  // look again.
  if (dirty & DirtyClipEnabled) {
    clipEnabled_ = state.isClipEnabled();
    clipDirty_ = true;
  }
}

void VectorEngine::applyClip(const QPainterPath& logical, Qt::ClipOperation operation) {
  clipDirty_ = true;
  if (operation == Qt::NoClip) {
    clip_.reset();
    clipEnabled_ = false;
    return;
  }
  DeviceClip next;
  // The clip is mapped with the transform in force now, so later transform changes do not move it.
  next.path = transform_.map(logical);
  next.rect = rectangleOf(next.path);
  if (operation == Qt::IntersectClip && clip_ && clipEnabled_) {
    // Two rectangles intersect to a rectangle: (0,0,100,100) and (50,50,100,100) give
    // (50,50,50,50). Any other pair needs a path intersection, whose result is checked again for
    // being a rectangle.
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

int VectorEngine::clipIndex() {
  // The cached index stays valid until the clip or its enabled state changes.
  if (!clipDirty_) return clipIndex_;
  clipDirty_ = false;
  clipIndex_ = -1;
  if (!clipEnabled_ || !clip_) return clipIndex_;
  // A linear search over the distinct clips, so a clip set again gets the index it had before.
  // clips_ only grows until begin, so indices stay stable for the whole document.
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    if (sameClip(clips_[i], *clip_)) return clipIndex_ = static_cast<int>(i);
  }
  clips_.push_back(*clip_);
  return clipIndex_ = static_cast<int>(clips_.size()) - 1;
}

const Paint& VectorEngine::currentPaint() {
  // The cache is dropped whenever the transform, pen, brush or opacity changes.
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
        // A non-cosmetic pen scales with the transform's area factor: a uniform scale of 2 has
        // determinant 4, so a 1.5 pen becomes 3 px.
        width *= std::sqrt(std::abs(transform_.determinant()));
      }
      p.width = width;
      p.cap = pen_.capStyle();
      // SvgMiterJoin is written as a plain miter join. The miter limit is copied only for miter
      // joins; other joins keep the default.
      p.join = pen_.joinStyle() == Qt::SvgMiterJoin ? Qt::MiterJoin : pen_.joinStyle();
      if (p.join == Qt::MiterJoin) p.miterLimit = pen_.miterLimit();
      if (pen_.style() != Qt::SolidLine) {
        // The pattern is in pen widths, and a thin pen's dashes are as long
        // as a one-pixel pen's.
        const double unit = std::max(width, 1.0);
        double total = 0.0;
        for (const qreal d : pen_.dashPattern()) {
          p.dashes.push_back(d * unit);
          total += d;
        }
        // A pattern whose lengths add up to zero would draw nothing, so it falls back to a solid
        // line.
        if (total > 0.0) {
          p.dashOffset = pen_.dashOffset() * unit;
        } else {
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

VectorEngine::Side VectorEngine::sideOf(QRectF bounds, const Paint& paint) {
  const int index = clipIndex();
  if (index < 0) return Side::kInside;
  const double r = reach(paint);
  // Bounds grow by the stroke's reach on every side: a box (10,10,20,20) with reach 1.41 tests as
  // (8.59,8.59,22.82,22.82).
  bounds.adjust(-r, -r, r, r);
  const DeviceClip& clip = clips_[static_cast<std::size_t>(index)];
  if (clip.rect) {
    if (clip.rect->contains(bounds)) return Side::kInside;
    return clip.rect->intersects(bounds) ? Side::kAcross : Side::kOutside;
  }
  // For a path clip, its control-point rectangle serves as a quick test for lying wholly outside.
  // Anything neither contained nor rejected counts as across.
  if (!clip.path.controlPointRect().intersects(bounds)) return Side::kOutside;
  return clip.path.contains(bounds) ? Side::kInside : Side::kAcross;
}

void VectorEngine::drawEllipse(const QRectF& rect) {
  const Paint& paint = currentPaint();
  if (!paint.fills && !paint.strokes) return;
  // Rotation, shear or perspective turns the ellipse into a path. Only translate and scale keep it
  // an ellipse with axis-aligned radii.
  if (transform_.type() > QTransform::TxScale) {
    QPainterPath shape;
    shape.addEllipse(rect);
    devicePath(transform_.map(shape), paint);
    return;
  }
  const QPointF centre = transform_.map(rect.center());
  // abs() keeps the radii positive under a mirroring scale.
  const double rx = std::abs(rect.width() * transform_.m11()) / 2.0;
  const double ry = std::abs(rect.height() * transform_.m22()) / 2.0;
  switch (sideOf(QRectF(centre.x() - rx, centre.y() - ry, 2.0 * rx, 2.0 * ry), paint)) {
    case Side::kOutside: return;
    case Side::kAcross:
      if (cutsAtClip()) {
        QPainterPath shape;
        shape.addEllipse(centre, rx, ry);
        cut(shape, paint);
        return;
      }
      break;
    case Side::kInside: break;
  }
  // Radii equal to within a relative 1e-9 give a circle: 5 and 5.000000001 are written as a circle
  // of radius 5.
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
  devicePath(transform_.isIdentity() ? shape : transform_.map(shape), paint);
}

void VectorEngine::devicePath(const QPainterPath& shape, const Paint& paint) {
  // The control-point rectangle contains every curve of the path, so a path reported outside truly
  // draws nothing inside the clip.
  switch (sideOf(shape.controlPointRect(), paint)) {
    case Side::kOutside: return;
    case Side::kAcross:
      if (cutsAtClip()) {
        cut(shape, paint);
        return;
      }
      break;
    case Side::kInside: break;
  }
  path(shape, paint);
}

void VectorEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
  if (count < 2) return;
  const Paint& paint = currentPaint();
  if (!paint.fills && !paint.strokes) return;
  points_.resize(static_cast<std::size_t>(count));
  // The points are mapped into the reused buffer, so no allocation happens once it is large
  // enough.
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
  devicePolygon(points_.data(), count, mode != PolylineMode, rule, paint);
}

// The paint is copied, not referenced, so that dropping the fill does not change the cached paint.
// Each line goes out as an open two-point polygon.
void VectorEngine::drawLines(const QLineF* lines, int count) {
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
    // All four corners are mapped, so a rotated rectangle stays exact as a closed polygon.
    const QPointF corners[4] = {transform_.map(r.topLeft()), transform_.map(r.topRight()),
                                transform_.map(r.bottomRight()), transform_.map(r.bottomLeft())};
    devicePolygon(corners, 4, true, Qt::WindingFill, paint);
  }
}

void VectorEngine::devicePolygon(const QPointF* points, int count, bool closed, Qt::FillRule rule,
                                 const Paint& paint) {
  switch (sideOf(boundsOf(points, count), paint)) {
    case Side::kOutside: return;
    case Side::kAcross:
      if (cutsAtClip()) {
        QPainterPath shape;
        // The shape handed to the cutter keeps the polygon's fill rule, and it is closed only if
        // the polygon was.
        shape.setFillRule(rule);
        shape.moveTo(points[0]);
        for (int i = 1; i < count; ++i) shape.lineTo(points[i]);
        if (closed) shape.closeSubpath();
        cut(shape, paint);
        return;
      }
      break;
    case Side::kInside: break;
  }
  polygon(points, count, closed, rule, paint);
}

void VectorEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) {
  drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
}

void VectorEngine::drawImage(const QRectF& target, const QImage& picture, const QRectF& source,
                             Qt::ImageConversionFlags) {
  if (picture.isNull() || target.isEmpty()) return;
  // The source is widened to whole pixels and kept inside the image. The image is copied only when
  // just a part of it is taken.
  const QRect taken = source.toAlignedRect().intersected(picture.rect());
  if (taken.isEmpty()) return;
  const QImage piece = taken == picture.rect() ? picture : picture.copy(taken);
  // Maps piece pixels onto the target, and the world transform follows. A 10×10 piece into target
  // (5,5,20,40) is scaled by 2 and 4 and moved by (5,5).
  const QTransform place(target.width() / taken.width(), 0.0, 0.0, target.height() / taken.height(),
                         target.x(), target.y());
  const QTransform toDevice = place * transform_;
  // An image is tested with an empty Paint, which reaches nothing beyond its bounds. It is dropped
  // only when wholly outside and is never cut.
  if (sideOf(toDevice.mapRect(QRectF(piece.rect())), Paint()) == Side::kOutside) return;
  image(piece, toDevice);
}

void VectorEngine::cut(const QPainterPath& shape, const Paint& paint) {
  // The pieces go to the back end.
  struct ToBackEnd final : CutSink {
    explicit ToBackEnd(VectorEngine& e) : engine(e) {}
    // The cutter's polygons carry no fill rule, so they are passed on with the winding rule.
    void polygon(const QPointF* points, int count, bool closed, const Paint& paint) override {
      engine.polygon(points, count, closed, Qt::WindingFill, paint);
    }
    void path(const QPainterPath& path, const Paint& paint) override { engine.path(path, paint); }
    VectorEngine& engine;
  } toBackEnd(*this);
  // This is reached only after sideOf found the shape across a clip, so clipIndex() is not -1
  // here.
  gui::cut(shape, paint, clips_[static_cast<std::size_t>(clipIndex())], toBackEnd);
}

}  // namespace morvane::gui

// SPDX-License-Identifier: GPL-3.0-or-later
// What the SVG and the EPS writers share: a QPaintEngine that follows the
// painter's state and hands every shape over in device pixels.
//
// The painter passes everything on untransformed (the engine claims every
// feature), so this class applies the world transform itself, turns the pen
// and the brush into one Paint, keeps the clip as a device-space rectangle or
// path, and drops shapes that lie wholly outside the clip. A back end writes
// circles, ellipses, polygons, paths and images in its own syntax; text goes
// through QPaintEngine::drawTextItem, which fills the glyph outlines through
// drawPath, unless a back end writes text of its own.
//
// Only for the files of this folder.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/vector/paint.h"

namespace morvane::gui {

class VectorEngine : public QPaintEngine {
 public:
  // size: the document in pixels; dpi: its pixels per inch.
  VectorEngine(QSize size, int dpi);

  bool begin(QPaintDevice* device) override;
  bool end() override;
  void updateState(const QPaintEngineState& state) override;

  void drawEllipse(const QRectF& rect) override;
  void drawPath(const QPainterPath& path) override;
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
  void drawLines(const QLineF* lines, int count) override;
  void drawRects(const QRectF* rects, int count) override;
  void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;
  void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                 Qt::ImageConversionFlags flags) override;
  Type type() const override { return QPaintEngine::User; }

  // The document; complete once the painter has ended.
  const std::string& document() const { return out_; }

 protected:
  // The back end's syntax. Coordinates are device pixels; a back end is
  // called only for shapes that paint something and that the clip does not
  // hide altogether.
  virtual void beginDocument() = 0;
  virtual void endDocument() = 0;
  virtual void circle(QPointF centre, double radius, const Paint& paint) = 0;
  virtual void ellipse(QPointF centre, double rx, double ry, const Paint& paint) = 0;
  // Points joined by straight lines; closed joins the last to the first. An
  // open one is never filled.
  virtual void polygon(const QPointF* points, int count, bool closed, Qt::FillRule rule,
                       const Paint& paint) = 0;
  // A path in device pixels, filled with its own fill rule.
  virtual void path(const QPainterPath& path, const Paint& paint) = 0;
  // image drawn with its pixel (i, j) at toDevice.map(i, j).
  virtual void image(const QImage& image, const QTransform& toDevice) = 0;

  // True when shapes that cross the clip's edge must be cut here, for a
  // reader that ignores clip paths. What is left comes as polygons (strokes)
  // and paths (fills, and strokes under a clip that is not a rectangle).
  virtual bool cutsAtClip() const { return false; }

  // The clip in force, as an index into clips() (-1: none). The same clip
  // always has the same index, so a back end can name it once and reuse it.
  int clipIndex();
  const std::vector<DeviceClip>& clips() const { return clips_; }

  const QTransform& transform() const { return transform_; }
  // Whether scaled images are smoothed (the painter's render hint); the only
  // render hint followed.
  bool smoothImages() const { return smoothImages_; }
  const QPen& pen() const { return pen_; }
  double opacity() const { return opacity_; }
  int dpi() const { return dpi_; }
  QSize size() const { return size_; }

  // The painter's pen and brush as a Paint.
  const Paint& currentPaint();

  // Where the back end writes.
  std::string& out() { return out_; }

 private:
  enum class Side { kInside, kOutside, kAcross };
  Side sideOf(QRectF bounds, const Paint& paint);
  void applyClip(const QPainterPath& logical, Qt::ClipOperation operation);
  // Shapes already in device pixels.
  void devicePath(const QPainterPath& path, const Paint& paint);
  void devicePolygon(const QPointF* points, int count, bool closed, Qt::FillRule rule,
                     const Paint& paint);
  // What of a shape lies inside the clip, for back ends that cut: handed to
  // polygon and path (clip.h does the cutting).
  void cut(const QPainterPath& shape, const Paint& paint);

  QSize size_;
  int dpi_;
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
  double opacity_ = 1.0;
  bool smoothImages_ = false;
  Paint paint_;
  bool paintDirty_ = true;

  // The clip as the painter set it (device pixels), whether it is enabled,
  // and the distinct clips seen so far.
  std::optional<DeviceClip> clip_;
  bool clipEnabled_ = false;
  bool clipDirty_ = false;
  int clipIndex_ = -1;
  std::vector<DeviceClip> clips_;

  std::vector<QPointF> points_;  // reused for every polygon
  std::string out_;
};

// Appends v with at most `decimals` digits after the point and no trailing
// zeros ("359.6", "12", "-0.25"). Anything not finite is written as 0, and
// magnitudes are capped at 1e9.
void appendNumber(std::string& out, double v, int decimals);

// The back ends (svg_engine.cc, eps_engine.cc).
std::unique_ptr<VectorEngine> makeSvgEngine(QSize size, int dpi, const QString& title);
std::unique_ptr<VectorEngine> makeEpsEngine(QSize size, int dpi, const QString& title);

}  // namespace morvane::gui

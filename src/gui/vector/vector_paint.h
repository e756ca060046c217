// SPDX-License-Identifier: GPL-3.0-or-later
// Vector documents from QPainter drawing: a paint device that writes what is
// painted on it as SVG or as Encapsulated PostScript.
//
// Unlike QSvgGenerator, which repeats every style attribute for every shape,
// the files grow by tens of bytes per marker: a figure with 160,000 markers
// is a few megabytes. The painter's pen (colour, width, cosmetic or not,
// dashes, caps, joins), brush (as a plain colour: patterns and gradients take
// their colour), opacity, world transform and clip are followed; render hints
// and composition modes are not. A colour with alpha 0 draws nothing; EPS
// draws any other alpha opaque. SVG keeps text as <text> elements; EPS fills
// the glyph outlines, so it needs no fonts. Images are embedded (PNG in SVG,
// RGB samples laid on white in EPS).
#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

namespace morvane::gui {

class VectorEngine;

enum class VectorFormat { kSvg, kEps };

class VectorDocument : public QPaintDevice {
 public:
  // A document of size pixels at dpi pixels per inch: SVG states its size in
  // millimetres from them, EPS in points (800 x 600 pixels at 96 are 600 x 450
  // points). title names the document in its metadata.
  VectorDocument(VectorFormat format, QSize size, const QString& title, int dpi = 96);
  ~VectorDocument() override;
  VectorDocument(const VectorDocument&) = delete;
  VectorDocument& operator=(const VectorDocument&) = delete;

  QPaintEngine* paintEngine() const override;

  // The document; complete once the painter on it has ended.
  QByteArray bytes() const;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSize size_;
  int dpi_;
  std::unique_ptr<VectorEngine> engine_;
};

}  // namespace morvane::gui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/vector/vector_paint.h"

#include <cmath>

#include "gui/vector/vector_engine.h"

namespace morvane::gui {

// The engine is picked once, by format, and is owned by the document for its whole life, so
// paintEngine returns the same engine to every painter that opens on it.
VectorDocument::VectorDocument(VectorFormat format, QSize size, const QString& title, int dpi)
    : size_(size),
      dpi_(dpi),
      engine_(format == VectorFormat::kSvg ? makeSvgEngine(size, dpi, title)
                                           : makeEpsEngine(size, dpi, title)) {}

VectorDocument::~VectorDocument() = default;

QPaintEngine* VectorDocument::paintEngine() const { return engine_.get(); }

QByteArray VectorDocument::bytes() const {
  // The engine's accumulated text is copied byte for byte into a QByteArray.
  const std::string& text = engine_->document();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

int VectorDocument::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    // Millimetres come from pixels at dpi_: 800 pixels at 96 dpi are 800 × 25.4 / 96 = 211.67,
    // rounded to 212.
    case PdmWidthMM: return static_cast<int>(std::lround(size_.width() * 25.4 / dpi_));
    case PdmHeightMM: return static_cast<int>(std::lround(size_.height() * 25.4 / dpi_));
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    // Logical and physical resolutions are both the dpi given at construction.
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
  }
}

}  // namespace morvane::gui

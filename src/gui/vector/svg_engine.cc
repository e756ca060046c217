// SPDX-License-Identifier: GPL-3.0-or-later
// The SVG writer.
//
// The document states its size in millimetres at 96 pixels per inch, with a
// viewBox in pixels, and draws in pixels with two decimals. Shapes painted
// alike follow each other in one <g> that carries the fill, the stroke and the
// clip, so a marker is a bare <circle cx cy r/>. Text stays text (font family,
// size, weight, colour), for researchers who edit the labels.
//
// A clip is a <clipPath> that the groups refer to. Qt's own SVG renderer
// (before Qt 6.7) ignores clip paths, so shapes that cross the clip's edge are
// also cut here; only text is left to the clip path.
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontInfo>
#include <QString>
#include <QTextItem>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/vector/vector_engine.h"

namespace morvane::gui {
namespace {

// Text for XML content and attribute values.
void appendEscaped(std::string& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters other than white space are not allowed in XML.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
          out.push_back(c);
        }
    }
  }
}

void appendColour(std::string& out, QRgb colour) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('#');
  for (const int channel : {qRed(colour), qGreen(colour), qBlue(colour)}) {
    out.push_back(kHex[channel >> 4]);
    out.push_back(kHex[channel & 15]);
  }
}

void appendPoint(std::string& out, QPointF p) {
  appendNumber(out, p.x(), 2);
  out.push_back(' ');
  appendNumber(out, p.y(), 2);
}

// A path's d attribute; a line or a curve back to where a subpath started
// closes it.
void appendPathData(std::string& out, const QPainterPath& shape) {
  const int n = shape.elementCount();
  QPointF start;
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element& e = shape.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        start = QPointF(e.x, e.y);
        out.push_back('M');
        appendPoint(out, start);
        break;
      case QPainterPath::LineToElement:
        if (QPointF(e.x, e.y) == start && (i + 1 == n || shape.elementAt(i + 1).isMoveTo())) {
          out.push_back('Z');
        } else {
          out.push_back('L');
          appendPoint(out, QPointF(e.x, e.y));
        }
        break;
      case QPainterPath::CurveToElement: {
        const QPointF end(shape.elementAt(i + 2));
        out.push_back('C');
        appendPoint(out, QPointF(e.x, e.y));
        out.push_back(' ');
        appendPoint(out, QPointF(shape.elementAt(i + 1)));
        out.push_back(' ');
        appendPoint(out, end);
        i += 2;
        if (end == start && (i + 1 == n || shape.elementAt(i + 1).isMoveTo())) out.push_back('Z');
        break;
      }
      case QPainterPath::CurveToDataElement: break;
    }
  }
}

void appendMatrix(std::string& out, const QTransform& m) {
  out += " transform=\"matrix(";
  const double values[6] = {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out.push_back(' ');
    appendNumber(out, values[i], i < 4 ? 6 : 2);
  }
  out += ")\"";
}

class SvgEngine final : public VectorEngine {
 public:
  SvgEngine(QSize size, int dpi, const QString& title) : VectorEngine(size, dpi), title_(title) {}

  void drawTextItem(const QPointF& p, const QTextItem& item) override;

 protected:
  void beginDocument() override;
  void endDocument() override;
  void circle(QPointF centre, double radius, const Paint& paint) override;
  void ellipse(QPointF centre, double rx, double ry, const Paint& paint) override;
  void polygon(const QPointF* points, int count, bool closed, Qt::FillRule rule,
               const Paint& paint) override;
  void path(const QPainterPath& shape, const Paint& paint) override;
  void image(const QImage& picture, const QTransform& toDevice) override;
  bool cutsAtClip() const override { return true; }

 private:
  void attribute(const char* name, double v, int decimals = 2) {
    out() += ' ';
    out() += name;
    out() += "=\"";
    appendNumber(out(), v, decimals);
    out() += '"';
  }
  // Makes the open group the one for paint under the present clip.
  void useGroup(const Paint& paint);
  void defineClip(int index);

  QString title_;
  bool groupOpen_ = false;
  Paint groupPaint_;
  int groupClip_ = -1;
  std::vector<bool> clipDefined_;
};

void SvgEngine::beginDocument() {
  groupOpen_ = false;
  clipDefined_.clear();
  std::string& o = out();
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
       " version=\"1.1\" width=\"";
  appendNumber(o, size().width() * 25.4 / dpi(), 3);
  o += "mm\" height=\"";
  appendNumber(o, size().height() * 25.4 / dpi(), 3);
  o += "mm\" viewBox=\"0 0 " + std::to_string(size().width()) + ' ' +
       std::to_string(size().height()) + "\">\n<title>";
  appendEscaped(o, title_);
  o += "</title>\n";
}

void SvgEngine::endDocument() {
  if (groupOpen_) out() += "</g>\n";
  groupOpen_ = false;
  out() += "</svg>\n";
}

void SvgEngine::defineClip(int index) {
  if (clipDefined_.size() <= static_cast<std::size_t>(index)) {
    clipDefined_.resize(static_cast<std::size_t>(index) + 1, false);
  }
  if (clipDefined_[static_cast<std::size_t>(index)]) return;
  clipDefined_[static_cast<std::size_t>(index)] = true;
  const DeviceClip& clip = clips()[static_cast<std::size_t>(index)];
  std::string& o = out();
  // In <defs>: a reader that does not know clip paths must not draw them.
  o += "<defs><clipPath id=\"c" + std::to_string(index) + "\">";
  if (clip.rect) {
    o += "<rect";
    attribute("x", clip.rect->x());
    attribute("y", clip.rect->y());
    attribute("width", clip.rect->width());
    attribute("height", clip.rect->height());
    o += "/>";
  } else {
    o += "<path d=\"";
    appendPathData(o, clip.path);
    o += clip.path.fillRule() == Qt::OddEvenFill ? "\" clip-rule=\"evenodd\"/>" : "\"/>";
  }
  o += "</clipPath></defs>\n";
}

void SvgEngine::useGroup(const Paint& paint) {
  const int clip = clipIndex();
  if (groupOpen_ && clip == groupClip_ && paint == groupPaint_) return;
  std::string& o = out();
  if (groupOpen_) o += "</g>\n";
  if (clip >= 0) defineClip(clip);
  o += "<g fill=\"";
  if (paint.fills) {
    appendColour(o, paint.fill);
    o += '"';
    if (qAlpha(paint.fill) < 255) attribute("fill-opacity", qAlpha(paint.fill) / 255.0, 3);
  } else {
    o += "none\"";
  }
  o += " stroke=\"";
  if (paint.strokes) {
    appendColour(o, paint.stroke);
    o += '"';
    if (qAlpha(paint.stroke) < 255) attribute("stroke-opacity", qAlpha(paint.stroke) / 255.0, 3);
    attribute("stroke-width", paint.width, 3);
    if (paint.cap != Qt::FlatCap) {
      o += paint.cap == Qt::RoundCap ? " stroke-linecap=\"round\"" : " stroke-linecap=\"square\"";
    }
    if (paint.join == Qt::MiterJoin) {
      attribute("stroke-miterlimit", std::max(1.0, paint.miterLimit), 3);
    } else {
      o += paint.join == Qt::RoundJoin ? " stroke-linejoin=\"round\""
                                       : " stroke-linejoin=\"bevel\"";
    }
    if (!paint.dashes.empty()) {
      o += " stroke-dasharray=\"";
      for (std::size_t i = 0; i < paint.dashes.size(); ++i) {
        if (i > 0) o += ',';
        appendNumber(o, paint.dashes[i], 3);
      }
      o += '"';
      if (paint.dashOffset != 0.0) attribute("stroke-dashoffset", paint.dashOffset, 3);
    }
  } else {
    o += "none\"";
  }
  if (clip >= 0) o += " clip-path=\"url(#c" + std::to_string(clip) + ")\"";
  o += ">\n";
  groupOpen_ = true;
  groupPaint_ = paint;
  groupClip_ = clip;
}

void SvgEngine::circle(QPointF centre, double radius, const Paint& paint) {
  useGroup(paint);
  out() += "<circle";
  attribute("cx", centre.x());
  attribute("cy", centre.y());
  attribute("r", radius);
  out() += "/>\n";
}

void SvgEngine::ellipse(QPointF centre, double rx, double ry, const Paint& paint) {
  useGroup(paint);
  out() += "<ellipse";
  attribute("cx", centre.x());
  attribute("cy", centre.y());
  attribute("rx", rx);
  attribute("ry", ry);
  out() += "/>\n";
}

void SvgEngine::polygon(const QPointF* points, int count, bool closed, Qt::FillRule rule,
                        const Paint& paint) {
  useGroup(paint);
  std::string& o = out();
  o += closed ? "<polygon points=\"" : "<polyline points=\"";
  for (int i = 0; i < count; ++i) {
    if (i > 0) o.push_back(' ');
    appendNumber(o, points[i].x(), 2);
    o.push_back(',');
    appendNumber(o, points[i].y(), 2);
  }
  o += '"';
  // Three corners or fewer cannot cross, so the fill rule does not matter.
  if (closed && paint.fills && rule == Qt::OddEvenFill && count > 3) o += " fill-rule=\"evenodd\"";
  o += "/>\n";
}

void SvgEngine::path(const QPainterPath& shape, const Paint& paint) {
  useGroup(paint);
  std::string& o = out();
  o += "<path d=\"";
  appendPathData(o, shape);
  o += '"';
  if (paint.fills && shape.fillRule() == Qt::OddEvenFill) o += " fill-rule=\"evenodd\"";
  o += "/>\n";
}

void SvgEngine::image(const QImage& picture, const QTransform& toDevice) {
  useGroup(Paint());
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  std::string& o = out();
  o += "<image width=\"" + std::to_string(picture.width()) + "\" height=\"" +
       std::to_string(picture.height()) + "\" preserveAspectRatio=\"none\"";
  if (!smoothImages()) o += " image-rendering=\"optimizeSpeed\"";
  appendMatrix(o, toDevice);
  o += " xlink:href=\"data:image/png;base64,";
  o += png.toBase64().toStdString();
  o += "\"/>\n";
}

void SvgEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
  const QString text = item.text();
  if (text.isEmpty()) return;
  // Text is drawn with the pen's colour.
  const Paint& drawn = currentPaint();
  if (!drawn.strokes) return;
  Paint ink;
  ink.fills = true;
  ink.fill = drawn.stroke;
  useGroup(ink);

  const QFont font = item.font();
  double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi() / 72.0;
  const QTransform& t = transform();
  QPointF at = p;
  bool matrix = false;
  if (t.type() <= QTransform::TxTranslate) {
    at += QPointF(t.dx(), t.dy());
  } else if (t.type() == QTransform::TxScale && t.m11() == t.m22() && t.m11() > 0.0) {
    at = t.map(p);
    size *= t.m11();
  } else {
    matrix = true;
  }
  std::string& o = out();
  o += "<text";
  attribute("x", at.x());
  attribute("y", at.y());
  // The family the text was laid out with, then the generic one it belongs to
  // for a reader that lacks it.
  o += " font-family=\"";
  appendEscaped(o, QFontInfo(font).family());
  if (font.fixedPitch() || font.styleHint() == QFont::Monospace ||
      font.styleHint() == QFont::TypeWriter) {
    o += ", monospace\"";
  } else if (font.styleHint() == QFont::Serif) {
    o += ", serif\"";
  } else {
    o += ", sans-serif\"";
  }
  attribute("font-size", size);
  if (font.weight() != QFont::Normal) {
    o += " font-weight=\"" + std::to_string(static_cast<int>(font.weight())) + '"';
  }
  if (font.style() != QFont::StyleNormal) o += " font-style=\"italic\"";
  if (matrix) appendMatrix(o, t);
  o += " xml:space=\"preserve\">";
  appendEscaped(o, text);
  o += "</text>\n";
}

}  // namespace

std::unique_ptr<VectorEngine> makeSvgEngine(QSize size, int dpi, const QString& title) {
  return std::make_unique<SvgEngine>(size, dpi, title);
}

}  // namespace morvane::gui

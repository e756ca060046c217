// SPDX-License-Identifier: GPL-3.0-or-later
// The Encapsulated PostScript writer.
//
// One page with the document's size at 96 pixels per inch (an 800 x 600
// figure is 600 x 450 points). The page is set up once so that one unit is
// one pixel with y downwards, and every shape is written in pixels with two
// decimals, after a short prolog of one- and two-letter procedures: a marker
// is a line such as "359.6 92.65 1 O". The colour, the line width, the caps,
// the joins and the dashes are written only when they change. A clip is a
// gsave ... grestore around the shapes it clips; after the grestore the state
// written before the gsave is in force again. Text comes as filled glyph
// outlines, so the file needs no fonts: unhinted outlines, drawn large and
// scaled, so that they are the same whatever the process drew before (hinted
// outlines depend on which font engines Qt happens to have cached).
// Colours are opaque: alpha only decides whether something is drawn at all;
// an image is laid on white first, and never smoothed.
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/vector/vector_engine.h"

namespace morvane::gui {
namespace {

// The procedures every file starts with. A, O, OF and OS take "x y r"; E
// takes "x y rx ry".
constexpr const char* kProlog =
    "%%BeginProlog\n"
    "40 dict begin\n"
    "/M {moveto} bind def\n"
    "/L {lineto} bind def\n"
    "/C {curveto} bind def\n"
    "/Z {closepath} bind def\n"
    "/F {fill} bind def\n"
    "/EF {eofill} bind def\n"
    "/S {stroke} bind def\n"
    "/B {gsave fill grestore stroke} bind def\n"
    "/EB {gsave eofill grestore stroke} bind def\n"
    "/A {newpath 0 360 arc closepath} bind def\n"
    "/O {A B} bind def\n"
    "/OF {A F} bind def\n"
    "/OS {A S} bind def\n"
    "/E {matrix currentmatrix 5 1 roll newpath 4 2 roll translate scale\n"
    "    0 0 1 0 360 arc closepath setmatrix} bind def\n"
    "/K {clip newpath} bind def\n"
    "/EK {eoclip newpath} bind def\n"
    "/R {setrgbcolor} bind def\n"
    "/W {setlinewidth} bind def\n"
    "/D {setdash} bind def\n"
    "/J {setlinecap} bind def\n"
    "/LJ {setlinejoin} bind def\n"
    "/ML {setmiterlimit} bind def\n"
    "%%EndProlog\n";

int capCode(Qt::PenCapStyle cap) {
  switch (cap) {
    case Qt::FlatCap: return 0;
    case Qt::RoundCap: return 1;
    default: return 2;
  }
}

int joinCode(Qt::PenJoinStyle join) {
  switch (join) {
    case Qt::MiterJoin: return 0;
    case Qt::RoundJoin: return 1;
    default: return 2;
  }
}

class EpsEngine final : public VectorEngine {
 public:
  EpsEngine(QSize size, int dpi, const QString& title)
      : VectorEngine(size, dpi), title_(title.toStdString()) {}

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

 private:
  // The graphics state as written so far (PostScript's defaults at first).
  struct Written {
    QRgb colour = qRgb(0, 0, 0);
    double width = 1.0;
    int cap = 0;
    int join = 0;
    double miterLimit = 10.0;
    std::vector<double> dashes;
    double dashOffset = 0.0;
  };

  void number(double v, int decimals = 2) {
    appendNumber(out(), v, decimals);
    out().push_back(' ');
  }
  void point(QPointF p) {
    number(p.x());
    number(p.y());
  }
  void syncClip();
  void setColour(QRgb colour);
  void setLine(const Paint& paint);
  // Before a shape: the clip, the line and the colour it is drawn with.
  void prepare(const Paint& paint);
  // After a shape's outline: fill and / or stroke it.
  void finish(const Paint& paint, bool evenOdd);
  void outline(const QPainterPath& shape);

  std::string title_;
  Written now_;
  Written beforeClip_;
  int clipShown_ = -1;
};

void EpsEngine::beginDocument() {
  now_ = Written();
  clipShown_ = -1;
  const double width = size().width() * 72.0 / dpi();
  const double height = size().height() * 72.0 / dpi();
  std::string& o = out();
  o += "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Morvane\n%%Title: ";
  // The title is one DSC text line.
  for (const char c : title_) o.push_back(c == '\n' || c == '\r' ? ' ' : c);
  o += "\n%%BoundingBox: 0 0 ";
  appendNumber(o, std::ceil(width - 1e-6), 0);
  o.push_back(' ');
  appendNumber(o, std::ceil(height - 1e-6), 0);
  o += "\n%%HiResBoundingBox: 0 0 ";
  appendNumber(o, width, 3);
  o.push_back(' ');
  appendNumber(o, height, 3);
  o += "\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n";
  o += kProlog;
  o += "%%Page: 1 1\n";
  // One unit is one pixel, y downwards from the top left corner.
  o += "0 ";
  appendNumber(o, height, 3);
  o += " translate ";
  appendNumber(o, 72.0 / dpi(), 6);
  o += ' ';
  appendNumber(o, -72.0 / dpi(), 6);
  o += " scale\n";
}

void EpsEngine::endDocument() {
  if (clipShown_ >= 0) out() += "grestore\n";
  clipShown_ = -1;
  out() += "showpage\n%%Trailer\nend\n%%EOF\n";
}

void EpsEngine::syncClip() {
  const int index = clipIndex();
  if (index == clipShown_) return;
  if (clipShown_ >= 0) {
    out() += "grestore\n";
    now_ = beforeClip_;
  }
  clipShown_ = index;
  if (index < 0) return;
  out() += "gsave\n";
  beforeClip_ = now_;
  const DeviceClip& clip = clips()[static_cast<std::size_t>(index)];
  outline(clip.path);
  out() += clip.path.fillRule() == Qt::OddEvenFill && !clip.rect ? "EK\n" : "K\n";
}

void EpsEngine::setColour(QRgb colour) {
  if ((colour & 0xffffff) == (now_.colour & 0xffffff)) return;
  now_.colour = colour;
  number(qRed(colour) / 255.0, 3);
  number(qGreen(colour) / 255.0, 3);
  number(qBlue(colour) / 255.0, 3);
  out() += "R\n";
}

void EpsEngine::setLine(const Paint& paint) {
  if (paint.width != now_.width) {
    now_.width = paint.width;
    number(paint.width, 3);
    out() += "W\n";
  }
  const int cap = capCode(paint.cap);
  if (cap != now_.cap) {
    now_.cap = cap;
    out() += std::to_string(cap) + " J\n";
  }
  const int join = joinCode(paint.join);
  if (join != now_.join) {
    now_.join = join;
    out() += std::to_string(join) + " LJ\n";
  }
  if (join == 0 && paint.miterLimit != now_.miterLimit) {
    now_.miterLimit = paint.miterLimit;
    number(std::max(1.0, paint.miterLimit), 3);
    out() += "ML\n";
  }
  if (paint.dashes != now_.dashes || paint.dashOffset != now_.dashOffset) {
    now_.dashes = paint.dashes;
    now_.dashOffset = paint.dashOffset;
    out() += '[';
    for (std::size_t i = 0; i < paint.dashes.size(); ++i) {
      if (i > 0) out() += ' ';
      appendNumber(out(), paint.dashes[i], 3);
    }
    out() += "] ";
    number(paint.dashOffset, 3);
    out() += "D\n";
  }
}

void EpsEngine::prepare(const Paint& paint) {
  syncClip();
  if (paint.strokes) setLine(paint);
  setColour(paint.fills ? paint.fill : paint.stroke);
}

void EpsEngine::finish(const Paint& paint, bool evenOdd) {
  if (paint.fills && paint.strokes) {
    if ((paint.fill & 0xffffff) == (paint.stroke & 0xffffff)) {
      out() += evenOdd ? "EB\n" : "B\n";
    } else {
      out() += evenOdd ? "gsave EF grestore\n" : "gsave F grestore\n";
      setColour(paint.stroke);
      out() += "S\n";
    }
    return;
  }
  if (paint.fills) {
    out() += evenOdd ? "EF\n" : "F\n";
  } else {
    out() += "S\n";
  }
}

void EpsEngine::circle(QPointF centre, double radius, const Paint& paint) {
  prepare(paint);
  point(centre);
  number(radius);
  if (paint.fills && paint.strokes) {
    if ((paint.fill & 0xffffff) == (paint.stroke & 0xffffff)) {
      out() += "O\n";
      return;
    }
    out() += "A ";
    finish(paint, false);
    return;
  }
  out() += paint.fills ? "OF\n" : "OS\n";
}

void EpsEngine::ellipse(QPointF centre, double rx, double ry, const Paint& paint) {
  prepare(paint);
  point(centre);
  number(rx);
  number(ry);
  out() += "E ";
  finish(paint, false);
}

void EpsEngine::polygon(const QPointF* points, int count, bool closed, Qt::FillRule rule,
                        const Paint& paint) {
  prepare(paint);
  point(points[0]);
  out() += "M ";
  for (int i = 1; i < count; ++i) {
    point(points[i]);
    out() += "L ";
  }
  if (closed) out() += "Z ";
  // Three corners or fewer cannot cross, so the fill rule does not matter.
  finish(paint, rule == Qt::OddEvenFill && count > 3);
}

void EpsEngine::outline(const QPainterPath& shape) {
  const int n = shape.elementCount();
  QPointF start;
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element& e = shape.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        start = QPointF(e.x, e.y);
        point(start);
        out() += "M ";
        break;
      case QPainterPath::LineToElement: {
        const QPointF p(e.x, e.y);
        // A line or a curve back to where the subpath started closes it.
        const bool closes = p == start && (i + 1 == n || shape.elementAt(i + 1).isMoveTo());
        if (closes) {
          out() += "Z ";
        } else {
          point(p);
          out() += "L ";
        }
        break;
      }
      case QPainterPath::CurveToElement: {
        const QPointF end(shape.elementAt(i + 2));
        point(QPointF(e.x, e.y));
        point(QPointF(shape.elementAt(i + 1)));
        point(end);
        out() += "C ";
        i += 2;
        if (end == start && (i + 1 == n || shape.elementAt(i + 1).isMoveTo())) out() += "Z ";
        break;
      }
      case QPainterPath::CurveToDataElement: break;
    }
  }
}

void EpsEngine::path(const QPainterPath& shape, const Paint& paint) {
  prepare(paint);
  outline(shape);
  finish(paint, shape.fillRule() == Qt::OddEvenFill);
}

void EpsEngine::image(const QImage& picture, const QTransform& toDevice) {
  syncClip();
  // PostScript images have no alpha: the image is laid on white.
  QImage rgb(picture.size(), QImage::Format_RGB32);
  rgb.fill(Qt::white);
  {
    QPainter painter(&rgb);
    painter.drawImage(0, 0, picture);
  }
  const int w = rgb.width();
  const int h = rgb.height();
  std::string& o = out();
  o += "gsave [";
  for (const double m : {toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(),
                         toDevice.dx(), toDevice.dy()}) {
    appendNumber(o, m, 6);
    o += ' ';
  }
  o += "] concat ";
  o += std::to_string(w) + ' ' + std::to_string(h) + " scale\n/picstr " + std::to_string(3 * w) +
       " string def\n" + std::to_string(w) + ' ' + std::to_string(h) + " 8 [" + std::to_string(w) +
       " 0 0 " + std::to_string(h) +
       " 0 0] {currentfile picstr readhexstring pop} false 3 colorimage\n";
  static constexpr char kHex[] = "0123456789abcdef";
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      for (const int channel : {qRed(row[x]), qGreen(row[x]), qBlue(row[x])}) {
        o.push_back(kHex[channel >> 4]);
        o.push_back(kHex[channel & 15]);
      }
      if (x % 32 == 31) o.push_back('\n');
    }
    o.push_back('\n');
  }
  o += "grestore\n";
}

void EpsEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
  const QString text = item.text();
  if (text.isEmpty()) return;
  QFont font = item.font();
  const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi() / 72.0;
  if (!(size > 0.0)) return;
  constexpr int kDrawnAt = 1000;  // pixels: the outlines are scaled from this size
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setPixelSize(kDrawnAt);
  QPainterPath glyphs;
  glyphs.addText(0.0, 0.0, font, text);
  const double scale = size / kDrawnAt;
  glyphs = QTransform(scale, 0.0, 0.0, scale, p.x(), p.y()).map(glyphs);
  painter()->save();
  painter()->fillPath(glyphs, painter()->pen().brush());
  painter()->restore();
}

}  // namespace

std::unique_ptr<VectorEngine> makeEpsEngine(QSize size, int dpi, const QString& title) {
  return std::make_unique<EpsEngine>(size, dpi, title);
}

}  // namespace morvane::gui

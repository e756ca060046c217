// SPDX-License-Identifier: GPL-3.0-or-later
// Figures written as SVG and EPS through the vector paint device: read back
// (the SVG with Qt's renderer, the EPS with ghostscript) they look like the
// bitmap drawn from the same plot, and so does a scene painted with a plain
// QPainter; shapes beyond fixed limits stay inside the axes; and a plot of
// 160,000 markers makes files of tens of bytes a marker.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "display/plot.h"
#include "gui/axes_view.h"
#include "gui/figure_export.h"
#include "gui/vector/vector_paint.h"
#include "scratch_dir.h"
#include "test_support.h"

namespace morvane::gui {
namespace {

using testing::ScratchDir;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every marker shape the plot styles have, in several colours, a thick dashed
// line, a title with characters XML must escape, and axes with tick labels.
PlotAxes showcase() {
  PlotAxes axes;
  axes.hold(true);
  const std::vector<std::string> styles = {"bo", "r+", "g.", "k*", "mx", "cs", "bd",
                                           "r^", "gv", "k<", "m>", "cp", "bh"};
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const double x = static_cast<double>(i % 5);
    const double y = static_cast<double>(i / 5);
    Series& s = axes.plot({x, x + 0.3}, {y, y + 0.4}, styles[i], 12.0);
    s.markerFilled = i % 2 == 0;
  }
  Series& dashed = axes.plot({-0.5, 4.5}, {2.6, 2.2}, "r--");
  dashed.lineWidth = 2.0;
  axes.setTitle("Shapes & <styles>");
  return axes;
}

// Where data points land in an exported figure of the export size, and the
// rectangle the series are clipped to, from a QCustomPlot set up as the
// export sets up its own.
class ExportLayout {
 public:
  explicit ExportLayout(const PlotAxes& axes) {
    plot_.resize(kExportSize);
    plot_.setViewport(QRect(QPoint(0, 0), kExportSize));
    auto* view = new AxesView(&plot_);  // owned by plot_
    view->build(axes);
    plot_.replot(QCustomPlot::rpImmediateRefresh);
  }

  QPoint pixel(double x, double y) const {
    return QPointF(plot_.xAxis->coordToPixel(x), plot_.yAxis->coordToPixel(y)).toPoint();
  }
  // QCustomPlot clips a series to its axis rectangle moved up a pixel.
  QRect clip() const { return plot_.axisRect()->rect().translated(0, -1); }

 private:
  QCustomPlot plot_;
};

QImage svgPicture(const QByteArray& svg) {
  QSvgRenderer renderer(svg);
  EXPECT_TRUE(renderer.isValid());
  QImage picture(kExportSize, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  renderer.render(&painter);
  return picture;
}

constexpr const char* kNoGhostscript =
    "ghostscript (gs) is not installed: scripts/install-deps.sh installs it";
bool haveGhostscript() { return !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty(); }

// The EPS file drawn by ghostscript at 96 dots per inch (with antialiasing,
// as the bitmap export has), a null image when that fails.
QImage epsPicture(const std::string& eps, const ScratchDir& dir) {
  const std::string png = dir.file("eps.png");
  QProcess gs;
  gs.start(QStringLiteral("gs"),
           {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dNOPAUSE"), QStringLiteral("-dEPSCrop"),
            QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r96"),
            QStringLiteral("-dGraphicsAlphaBits=4"), QStringLiteral("-dTextAlphaBits=4"),
            QString::fromStdString("-sOutputFile=" + png), QString::fromStdString(eps)});
  if (!gs.waitForFinished(60000) || gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0) {
    ADD_FAILURE() << "ghostscript failed: " << gs.readAllStandardError().toStdString();
    return QImage();
  }
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

// The share of 8 x 8 pixel blocks whose mean colour differs between a and b
// by more than 48 (of 255) in some channel. Blocks average away what two
// renderers do differently at an edge (antialiasing, half-pixel placement,
// the glyphs of another font renderer), so only missing, moved or recoloured
// shapes count.
double differingBlocks(const QImage& a, const QImage& b) {
  constexpr int kBlock = 8;
  constexpr int kTolerance = 48;
  if (a.size() != b.size()) return 1.0;
  int differing = 0;
  int blocks = 0;
  for (int by = 0; by + kBlock <= a.height(); by += kBlock) {
    for (int bx = 0; bx + kBlock <= a.width(); bx += kBlock) {
      int sum[2][3] = {};
      for (int y = by; y < by + kBlock; ++y) {
        for (int x = bx; x < bx + kBlock; ++x) {
          const QRgb pa = a.pixel(x, y);
          const QRgb pb = b.pixel(x, y);
          sum[0][0] += qRed(pa), sum[0][1] += qGreen(pa), sum[0][2] += qBlue(pa);
          sum[1][0] += qRed(pb), sum[1][1] += qGreen(pb), sum[1][2] += qBlue(pb);
        }
      }
      bool differs = false;
      for (int c = 0; c < 3; ++c) {
        differs |= std::abs(sum[0][c] - sum[1][c]) > kTolerance * kBlock * kBlock;
      }
      differing += differs ? 1 : 0;
      ++blocks;
    }
  }
  return static_cast<double>(differing) / blocks;
}

bool isDark(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 3 * 96; }

// Pixels drawn (not white) outside clip widened by margin pixels on every
// side.
int pixelsOutside(const QImage& picture, const QRect& clip, int margin) {
  const QRect allowed = clip.adjusted(-margin, -margin, margin, margin);
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      if (!allowed.contains(x, y) && qRed(p) + qGreen(p) + qBlue(p) < 3 * 245) ++count;
    }
  }
  return count;
}

// The mean colour of the 3 x 3 pixels around p.
QColor around(const QImage& picture, QPoint p) {
  int sum[3] = {};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QRgb c = picture.pixel(p + QPoint(dx, dy));
      sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
    }
  }
  return QColor(sum[0] / 9, sum[1] / 9, sum[2] / 9);
}

// What covers the paper around p, and in which colour once the white that
// shows through is taken out: a thin line and a bolder one of the same colour
// have the same ink (renderers differ in how they draw thin lines).
struct Ink {
  bool any = false;
  QColor colour;
};

Ink inkAround(const QImage& picture, QPoint p) {
  const QColor mean = around(picture, p);
  const int cover = std::max({255 - mean.red(), 255 - mean.green(), 255 - mean.blue()});
  if (cover < 24) return Ink();
  const auto unmix = [cover](int v) { return 255 - (255 - v) * 255 / cover; };
  return {true, QColor(unmix(mean.red()), unmix(mean.green()), unmix(mean.blue()))};
}

void expectSameInk(const Ink& got, const Ink& expected) {
  ASSERT_EQ(got.any, expected.any);
  if (!got.any) return;
  EXPECT_LE(std::abs(got.colour.red() - expected.colour.red()), 64);
  EXPECT_LE(std::abs(got.colour.green() - expected.colour.green()), 64);
  EXPECT_LE(std::abs(got.colour.blue() - expected.colour.blue()), 64);
}

TEST(VectorExport, SvgAndEpsLookLikeTheBitmap) {
  if (!haveGhostscript()) MORVANE_SKIP_UNLESS_CI(kNoGhostscript);
  const PlotAxes axes = showcase();
  const QImage bitmap = renderImage(axes).convertToFormat(QImage::Format_RGB32);
  const QByteArray svg = renderSvg(axes);
  ScratchDir dir;
  const std::string epsPath = dir.file("figure.eps");
  writeEps(axes, epsPath);
  const QImage fromSvg = svgPicture(svg);
  const QImage fromEps = epsPicture(epsPath, dir);
  ASSERT_FALSE(fromEps.isNull());
  ASSERT_EQ(fromEps.size(), kExportSize);

  // Some 2.5 % of the blocks hold ink; a blank page differs in all of them, a
  // faithful copy in hardly any (the title alone is some 16 blocks).
  QImage blank(kExportSize, QImage::Format_RGB32);
  blank.fill(Qt::white);
  const double inked = differingBlocks(bitmap, blank);
  EXPECT_GT(inked, 0.02);
  EXPECT_LT(differingBlocks(bitmap, fromSvg), inked / 20.0);
  EXPECT_LT(differingBlocks(bitmap, fromEps), inked / 20.0);

  // Every marker has the bitmap's ink at its centre: the filled ones their
  // own colour, the crossed ones their lines', the hollow ones none.
  const ExportLayout layout(axes);
  for (const Series& s : axes.series()) {
    if (s.marker == '\0') continue;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      const QPoint centre = layout.pixel(s.x[i], s.y[i]);
      SCOPED_TRACE(std::string("marker '") + s.marker + "' at " + std::to_string(centre.x()) +
                   ", " + std::to_string(centre.y()));
      const Ink expected = inkAround(bitmap, centre);
      expectSameInk(inkAround(fromSvg, centre), expected);
      expectSameInk(inkAround(fromEps, centre), expected);
    }
  }
  // The discs of the "g." series are filled, so their centres are dark.
  EXPECT_TRUE(isDark(fromEps.pixel(layout.pixel(2.0, 0.0))));
  EXPECT_TRUE(isDark(fromEps.pixel(layout.pixel(2.3, 0.4))));

  // The SVG is well-formed XML with the title as escaped text.
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_NE(svg.indexOf("Shapes &amp; &lt;styles&gt;</text>"), -1);
  const std::string eps = contents(epsPath);
  EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
  EXPECT_NE(eps.find("\n%%BoundingBox: 0 0 600 450\n"), std::string::npos);
  EXPECT_NE(eps.find("\nshowpage\n"), std::string::npos);
}

TEST(VectorExport, ShapesBeyondFixedLimitsStayInsideTheAxes) {
  if (!haveGhostscript()) MORVANE_SKIP_UNLESS_CI(kNoGhostscript);
  PlotAxes axes;
  axes.hold(true);
  // Filled squares half over the right and the top edge, a disc mostly past
  // the left one, and a thick line that runs far out of the axes.
  axes.plot({1.0, 0.5}, {0.5, 1.0}, "ks", 24.0).markerFilled = true;
  axes.plot({-0.005}, {0.3}, "b.", 30.0);
  Series& line = axes.plot({0.5, 3.0}, {0.2, -2.0}, "r-");
  line.lineWidth = 3.0;
  axes.setLimits({0.0, 1.0, 0.0, 1.0});
  axes.axisOff();
  const ExportLayout layout(axes);

  const QImage fromSvg = svgPicture(renderSvg(axes));
  ScratchDir dir;
  const std::string epsPath = dir.file("clipped.eps");
  writeEps(axes, epsPath);
  const QImage fromEps = epsPicture(epsPath, dir);
  ASSERT_FALSE(fromEps.isNull());

  // Two pixels of grace for antialiasing at the edge.
  EXPECT_EQ(pixelsOutside(fromSvg, layout.clip(), 2), 0);
  EXPECT_EQ(pixelsOutside(fromEps, layout.clip(), 2), 0);
  // The inside halves are there.
  const QPoint right = layout.pixel(1.0, 0.5) - QPoint(4, 0);
  const QPoint top = layout.pixel(0.5, 1.0) + QPoint(0, 4);
  const QPoint left = layout.pixel(0.0, 0.3) + QPoint(1, 0);
  for (const QImage* picture : {&fromSvg, &fromEps}) {
    EXPECT_TRUE(isDark(picture->pixel(right)));
    EXPECT_TRUE(isDark(picture->pixel(top)));
    EXPECT_TRUE(isDark(picture->pixel(left)));
  }
}

// What QCustomPlot does not draw but a painter may: a world transform with a
// scale, rotated text, an ellipse, a dash-dot line with round caps, a fully
// transparent fill, points, a clip path that is not a rectangle intersected
// with a rectangle, and an image.
void paintScene(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRect(QPoint(0, 0), kExportSize), Qt::white);
  QPen dashDot(QColor(200, 0, 0), 4.0, Qt::DashDotLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(dashDot);
  const QPointF zigzag[] = {{40, 60}, {160, 140}, {280, 60}, {400, 140}};
  painter.drawPolyline(zigzag, 4);
  painter.setPen(QPen(Qt::black, 2.0));
  painter.setBrush(QColor(255, 160, 0));
  painter.drawEllipse(QRectF(450, 40, 300, 120));
  painter.setBrush(QColor(0, 0, 0, 0));  // draws nothing
  painter.drawRect(QRectF(450, 40, 300, 120));
  painter.setPen(QPen(Qt::black, 12.0, Qt::SolidLine, Qt::RoundCap));
  painter.drawPoint(QPointF(700, 300));
  painter.save();
  painter.translate(100, 250);
  painter.scale(2.0, 2.0);  // the circle and its pen twice as large
  painter.setBrush(QColor(0, 120, 0));
  painter.drawEllipse(QPointF(0, 0), 30, 30);
  painter.restore();
  painter.save();
  painter.translate(760, 560);
  painter.rotate(-90);
  painter.setFont(QFont(QStringLiteral("Sans Serif"), 24, QFont::Bold));
  painter.drawText(QPointF(0, 0), QStringLiteral("Turned"));
  painter.restore();
  painter.save();
  QPainterPath oval;
  oval.addEllipse(QRectF(250, 200, 300, 300));
  painter.setClipPath(oval);
  painter.setClipRect(QRect(250, 200, 300, 200), Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 220));
  painter.drawRect(QRectF(200, 150, 400, 400));
  painter.restore();
  QImage checks(4, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      checks.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 0));
  }
  painter.drawImage(QRectF(40, 440, 120, 120), checks);
}

TEST(VectorExport, APainterSceneLooksTheSameInEveryFormat) {
  if (!haveGhostscript()) MORVANE_SKIP_UNLESS_CI(kNoGhostscript);
  QImage bitmap(kExportSize, QImage::Format_RGB32);
  {
    QPainter painter(&bitmap);
    paintScene(painter);
  }
  VectorDocument svg(VectorFormat::kSvg, kExportSize, QStringLiteral("scene"));
  VectorDocument eps(VectorFormat::kEps, kExportSize, QStringLiteral("scene"));
  for (VectorDocument* document : {&svg, &eps}) {
    QPainter painter(document);
    paintScene(painter);
  }
  ScratchDir dir;
  const std::string epsPath = dir.file("scene.eps");
  std::ofstream(epsPath, std::ios::binary) << eps.bytes().toStdString();
  const QImage fromSvg = svgPicture(svg.bytes());
  const QImage fromEps = epsPicture(epsPath, dir);
  ASSERT_FALSE(fromEps.isNull());

  QImage blank(kExportSize, QImage::Format_RGB32);
  blank.fill(Qt::white);
  const double inked = differingBlocks(bitmap, blank);
  EXPECT_GT(inked, 0.15);  // about a quarter of the page
  EXPECT_LT(differingBlocks(bitmap, fromSvg), inked / 20.0);
  EXPECT_LT(differingBlocks(bitmap, fromEps), inked / 20.0);
  struct Spot {
    const char* what;
    QPoint at;
  };
  const std::vector<Spot> spots = {{"the ellipse's fill", {600, 100}},
                                   {"the scaled circle", {100, 250}},
                                   {"the clipped rectangle", {400, 300}},
                                   {"cut off by the oval", {270, 220}},
                                   {"cut off by the rectangle", {400, 450}},
                                   {"a black check", {55, 455}},
                                   {"a yellow check", {85, 455}},
                                   {"the turned text", {745, 500}},
                                   {"the ellipse's outline", {450, 100}},
                                   {"a point", {700, 300}}};
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.what);
    const Ink expected = inkAround(bitmap, spot.at);
    expectSameInk(inkAround(fromSvg, spot.at), expected);
    expectSameInk(inkAround(fromEps, spot.at), expected);
  }
  EXPECT_NE(svg.bytes().indexOf("Turned</text>"), -1);
}

// 20,000 specimens of 8 landmarks, as the grand mean plots them.
PlotAxes largeStudy() {
  std::mt19937_64 random(7);
  std::normal_distribution<double> noise(0.0, 0.03);
  std::vector<double> x, y;
  for (int i = 0; i < 20000; ++i) {
    for (int j = 0; j < 8; ++j) {
      const double t = 2.0 * 3.14159265358979 * j / 8;
      x.push_back(std::cos(t) + noise(random));
      y.push_back(0.6 * std::sin(t) + noise(random));
    }
  }
  PlotAxes axes;
  axes.hold(true);
  axes.plot(x, y, "g.", 3.0);
  axes.axisEqual();
  return axes;
}

TEST(VectorExport, FilesGrowByTensOfBytesAMarker) {
  const PlotAxes axes = largeStudy();
  const double markers = 160000.0;
  EXPECT_LT(renderSvg(axes).size() / markers, 60.0);
  ScratchDir dir;
  const std::string epsPath = dir.file("large.eps");
  writeEps(axes, epsPath);
  EXPECT_LT(std::filesystem::file_size(epsPath) / markers, 60.0);
}

}  // namespace
}  // namespace morvane::gui

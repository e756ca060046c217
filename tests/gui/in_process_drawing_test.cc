// SPDX-License-Identifier: GPL-3.0-or-later
// The report of the ape example in a real browser: Debian's Chromium, headless,
// parses every figure as an inline SVG (and finds no image to break), and
// prints pages on which the figures are drawn in their colours. Chromium is no
// build dependency: the test job (scripts/test.sh) and scripts/screenshot.sh
// install it; without it the test fails under CI and skips itself elsewhere.
// With MORVANE_REPORT_SCREENSHOT set to a PNG path, the first printed page
// with a figure is saved there for the README. A screenshot of every figure
// of the page shows each drawing of a figure inside the rectangle its own
// clip leaves.
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/reports.h"
#include "files/text_file.h"
#include "gui_fixture.h"
#include "scratch_dir.h"
#include "test_support.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

// The standard output of a program run to its end; fails the test and gives
// "" when it cannot run or fails.
std::string run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return process.readAllStandardOutput().toStdString();
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Pixels of a strong colour: the plots' blues, greens, reds and magentas,
// never the page's black, greys and white.
int colouredPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
      const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
      n += hi - lo > 120 ? 1 : 0;
    }
  }
  return n;
}

// The example session's report (seed 1), figures drawn in this process, as
// the page path.
void writeExampleReport(const fs::path& path) {
  const std::string examples = MORVANE_EXAMPLES_DIR;
  SessionReport report = startReport(1);
  std::ostringstream problems;
  ASSERT_EQ(replayForReport(readTextFile(examples + "/apes_disparity.morvane").value(),
                            "apes_disparity.morvane", examples, 1, inProcessDrawing(), report,
                            problems),
            0)
      << problems.str();
  writeSessionReport(report, path.string(), inProcessDrawing());
}

TEST(ReportInBrowser, ChromiumDrawsItsFigures) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("Debian's chromium is not installed (scripts/install-deps.sh chromium)");
  }
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("pdftoppm is not installed (poppler-utils; scripts/install-deps.sh)");
  }
  ScratchDir scratch{"morvane-browser"};
  const fs::path page = scratch.path() / "apes_report.html";
  ASSERT_NO_FATAL_FAILURE(writeExampleReport(page));
  const std::string html = readFile(page);
  const std::size_t figures = count(html, "<figure ");
  ASSERT_GE(figures, 5u);

  const QString url = QStringLiteral("file://") + QString::fromStdString(page.string());
  const QStringList headless = {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"),
                                QStringLiteral("--user-data-dir=") +
                                    QString::fromStdString((scratch.path() / "profile").string())};
  // The page as the browser parsed it: every figure an SVG element.
  const std::string dom =
      run(chromium, QStringList(headless) << QStringLiteral("--dump-dom") << url);
  EXPECT_EQ(count(dom, "<svg"), figures);
  EXPECT_EQ(count(dom, "<img"), 0u);

  // As the browser prints it: pages on which the figures show in colour.
  const fs::path printed = scratch.path() / "printed.pdf";
  run(chromium, QStringList(headless)
                    << QStringLiteral("--no-pdf-header-footer")
                    << QStringLiteral("--print-to-pdf=") + QString::fromStdString(printed.string())
                    << url);
  ASSERT_TRUE(fs::exists(printed));
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"),
                                   QStringLiteral("-png"), QString::fromStdString(printed.string()),
                                   QString::fromStdString((scratch.path() / "page").string())});
  int pagesWithFigures = 0;
  std::string firstFigurePage;
  for (const fs::directory_entry& e : fs::directory_iterator(scratch.path())) {
    if (e.path().extension() != ".png") continue;
    if (colouredPixels(QImage(QString::fromStdString(e.path().string()))) > 50) {
      ++pagesWithFigures;
      if (firstFigurePage.empty() || e.path().string() < firstFigurePage) {
        firstFigurePage = e.path().string();
      }
    }
  }
  EXPECT_GE(pagesWithFigures, 3);

  if (const char* shot = std::getenv("MORVANE_REPORT_SCREENSHOT");
      shot != nullptr && !firstFigurePage.empty()) {
    // The same page again, sharper.
    const std::string number = firstFigurePage.substr(
        firstFigurePage.rfind('-') + 1, firstFigurePage.size() - firstFigurePage.rfind('-') - 5);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::fromStdString(number),
         QStringLiteral("-l"), QString::fromStdString(number),
         QString::fromStdString(printed.string()),
         QString::fromStdString(fs::path(shot).replace_extension().string())});
  }
}

// The value of attribute name in the tag that starts at tag's beginning; ""
// when it has none.
std::string attributeIn(std::string_view tag, std::string_view name) {
  tag = tag.substr(0, tag.find('>'));
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + key.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

double numberIn(std::string_view tag, std::string_view name) {
  return std::stod("0" + attributeIn(tag, name));
}

// One group of shapes a figure's SVG draws in one colour, and the rectangle
// of the figure (in its own pixels) its clip leaves for them.
struct Drawing {
  QRgb colour = 0;
  double opacity = 1.0;
  QRect region;
  std::string what;  // for the failure message
};

// The drawings of one figure's SVG in a colour other than white. A group
// without a clip, or under a clip that is not a rectangle, may draw anywhere.
std::vector<Drawing> drawingsIn(std::string_view svg) {
  std::map<std::string, QRect> clips;
  for (std::size_t at = svg.find("<clipPath "); at != std::string_view::npos;
       at = svg.find("<clipPath ", at + 1)) {
    const std::size_t rect = svg.find('>', at) + 1;
    if (svg.substr(rect, 6) != "<rect ") continue;
    const std::string_view r = svg.substr(rect);
    clips[attributeIn(svg.substr(at), "id")] =
        QRectF(numberIn(r, "x"), numberIn(r, "y"), numberIn(r, "width"), numberIn(r, "height"))
            .toAlignedRect();
  }
  const QRect whole(0, 0, kExportSize.width(), kExportSize.height());
  std::vector<Drawing> drawings;
  for (std::size_t at = svg.find("<g "); at != std::string_view::npos;
       at = svg.find("<g ", at + 1)) {
    const std::string_view tag = svg.substr(at);
    const std::string clip = attributeIn(tag, "clip-path");
    QRect region = whole;
    if (clip.starts_with("url(#")) {
      const auto known = clips.find(clip.substr(5, clip.size() - 6));
      if (known != clips.end()) region = known->second;
    }
    for (const char* paint : {"fill", "stroke"}) {
      const std::string colour = attributeIn(tag, paint);
      if (colour.size() != 7 || colour[0] != '#' || colour == "#ffffff") continue;
      const std::string opacity = attributeIn(tag, std::string(paint) + "-opacity");
      drawings.push_back({QColor(QString::fromStdString(colour)).rgb(),
                          opacity.empty() ? 1.0 : std::stod(opacity), region,
                          std::string(paint) + " " + colour + " under " +
                              (clip.empty() ? std::string("no clip") : clip)});
    }
  }
  return drawings;
}

// Whether p looks like colour c, laid with the given opacity on white and
// smoothed at its edges: on the line from white towards c, at least 40
// percent of the way.
bool looksLike(QRgb p, QRgb c, double opacity) {
  const double d[3] = {opacity * (qRed(c) - 255), opacity * (qGreen(c) - 255),
                       opacity * (qBlue(c) - 255)};
  const double q[3] = {qRed(p) - 255.0, qGreen(p) - 255.0, qBlue(p) - 255.0};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (dd < 1.0) return false;
  const double t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / dd;
  if (t < 0.4 || t > 1.3) return false;
  double off = 0;
  for (int k = 0; k < 3; ++k) off += (q[k] - t * d[k]) * (q[k] - t * d[k]);
  return off <= 48.0 * 48.0;
}

// Every figure of the report, each at a place of its own in one screenshot;
// for every group of shapes a figure's SVG draws in a colour, that colour
// must show inside the rectangle the group's clip leaves. A browser resolves
// a clip-path reference to the first element of that id in the whole page, so
// figures that share ids clip each other's drawings away. Only the page's
// layout is changed for the screenshot (the figures placed side by side at
// their size in pixels, the rest hidden); its elements and ids stay as
// written.
TEST(ReportInBrowser, EveryFigureDrawsUnderItsOwnClips) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("Debian's chromium is not installed (scripts/install-deps.sh chromium)");
  }
  ScratchDir scratch{"morvane-browser-figures"};
  const fs::path written = scratch.path() / "apes_report.html";
  ASSERT_NO_FATAL_FAILURE(writeExampleReport(written));
  const std::string html = readFile(written);

  std::vector<std::string_view> figures;
  for (std::size_t at = html.find("<figure id=\"figure-"); at != std::string::npos;
       at = html.find("<figure id=\"figure-", at + 1)) {
    figures.push_back(std::string_view(html).substr(at, html.find("</figure>", at) - at));
  }
  // The permutation histograms, the morphospace and the deformation grid.
  ASSERT_GE(figures.size(), 6u);
  constexpr int kColumns = 4;
  const int w = kExportSize.width(), h = kExportSize.height();
  const int rows = (static_cast<int>(figures.size()) + kColumns - 1) / kColumns;
  std::string layout =
      "<style>\nhtml, body { margin: 0; padding: 0; overflow: hidden; }\n"
      "body { visibility: hidden; }\n"
      "figure { visibility: visible; position: absolute; margin: 0; background: #fff; }\n"
      "figure svg { display: block; width: " +
      std::to_string(w) + "px; height: " + std::to_string(h) +
      "px; max-width: none; border: 0; }\nfigcaption { display: none; }\n";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    layout += "#figure-" + std::to_string(i + 1) +
              " { left: " + std::to_string(static_cast<int>(i) % kColumns * w) +
              "px; top: " + std::to_string(static_cast<int>(i) / kColumns * h) + "px; }\n";
  }
  layout += "</style>\n";
  std::string laidOut = html;
  laidOut.insert(laidOut.find("</head>"), layout);
  const fs::path page = scratch.path() / "figures.html";
  writeTextFile(page.string(), laidOut);

  const fs::path shot = scratch.path() / "figures.png";
  run(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                 QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                 QStringLiteral("--force-device-scale-factor=1"),
                 QStringLiteral("--force-color-profile=srgb"),
                 QStringLiteral("--user-data-dir=") +
                     QString::fromStdString((scratch.path() / "profile").string()),
                 QStringLiteral("--window-size=%1,%2").arg(kColumns * w).arg(rows * h),
                 QStringLiteral("--screenshot=") + QString::fromStdString(shot.string()),
                 QStringLiteral("file://") + QString::fromStdString(page.string())});
  const QImage image =
      QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(kColumns * w, rows * h));

  for (std::size_t i = 0; i < figures.size(); ++i) {
    SCOPED_TRACE("figure " + std::to_string(i + 1));
    const QPoint origin(static_cast<int>(i) % kColumns * w, static_cast<int>(i) / kColumns * h);
    const std::vector<Drawing> drawings = drawingsIn(figures[i]);
    EXPECT_FALSE(drawings.empty());
    std::string missing;
    int missed = 0;
    for (const Drawing& d : drawings) {
      // A pixel more on every side for the smoothing at the clip's edge.
      const QRect region = d.region.adjusted(-1, -1, 1, 1).intersected(QRect(0, 0, w, h));
      int seen = 0;
      for (int y = region.top(); y <= region.bottom() && seen < 2; ++y) {
        for (int x = region.left(); x <= region.right() && seen < 2; ++x) {
          seen += looksLike(image.pixel(origin + QPoint(x, y)), d.colour, d.opacity) ? 1 : 0;
        }
      }
      if (seen < 2) {
        ++missed;
        missing += "\n  " + d.what;
      }
    }
    EXPECT_EQ(missed, 0) << "of " << drawings.size() << " drawings, these do not show:" << missing;
  }
}

}  // namespace
}  // namespace morvane::gui::testing

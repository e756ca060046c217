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
#include "report_in_browser.h"
#include "scratch_dir.h"
#include "test_support.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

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
      runToItsEnd(chromium, QStringList(headless) << QStringLiteral("--dump-dom") << url);
  EXPECT_EQ(count(dom, "<svg"), figures);
  EXPECT_EQ(count(dom, "<img"), 0u);

  // As the browser prints it: pages on which the figures show in colour.
  const fs::path printed = scratch.path() / "printed.pdf";
  runToItsEnd(chromium, QStringList(headless) << QStringLiteral("--no-pdf-header-footer")
                                              << QStringLiteral("--print-to-pdf=") +
                                                     QString::fromStdString(printed.string())
                                              << url);
  ASSERT_TRUE(fs::exists(printed));
  runToItsEnd(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
               QString::fromStdString(printed.string()),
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
    runToItsEnd(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), QStringLiteral("-f"),
                 QString::fromStdString(number), QStringLiteral("-l"),
                 QString::fromStdString(number), QString::fromStdString(printed.string()),
                 QString::fromStdString(fs::path(shot).replace_extension().string())});
  }
}

// Every figure of the report draws under its own clips (report_in_browser.h).
TEST(ReportInBrowser, EveryFigureDrawsUnderItsOwnClips) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("Debian's chromium is not installed (scripts/install-deps.sh chromium)");
  }
  ScratchDir scratch{"morvane-browser-figures"};
  const fs::path written = scratch.path() / "apes_report.html";
  ASSERT_NO_FATAL_FAILURE(writeExampleReport(written));
  // The permutation histograms, the morphospace and the deformation grid.
  expectEveryFigureDrawsUnderItsOwnClips(chromium, readFile(written), scratch.path(), 6);
}

}  // namespace
}  // namespace morvane::gui::testing

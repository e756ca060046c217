// SPDX-License-Identifier: GPL-3.0-or-later
// The report of the ape example in a real browser: Debian's Chromium, headless,
// parses every figure as an inline SVG (and finds no image to break), and
// prints pages on which the figures are drawn in their colours. Chromium is no
// build dependency: the test job (scripts/test.sh) and scripts/screenshot.sh
// install it; without it the test fails under CI and skips itself elsewhere.
// With MORVANE_REPORT_SCREENSHOT set to a PNG path, the first printed page
// with a figure is saved there for the README.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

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

TEST(ReportInBrowser, ChromiumDrawsItsFigures) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("Debian's chromium is not installed (scripts/install-deps.sh chromium)");
  }
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("pdftoppm is not installed (poppler-utils; scripts/install-deps.sh)");
  }
  ScratchDir scratch{"morvane-browser"};
  const std::string examples = MORVANE_EXAMPLES_DIR;
  SessionReport report = startReport(1);
  std::ostringstream problems;
  ASSERT_EQ(replayForReport(readTextFile(examples + "/apes_disparity.morvane").value(),
                            "apes_disparity.morvane", examples, 1, inProcessDrawing(), report,
                            problems),
            0)
      << problems.str();
  const fs::path page = scratch.path() / "apes_report.html";
  writeSessionReport(report, page.string(), inProcessDrawing());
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

}  // namespace
}  // namespace morvane::gui::testing

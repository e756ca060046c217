// SPDX-License-Identifier: GPL-3.0-or-later
// Session reports written as PDF, read back with poppler's tools: the pages
// are numbered and break where the text runs on, a long result text is there
// whole and in order, the figure is on its page in its series' colour and
// drawn as vectors, and a report that cannot be written leaves what was at
// its path as it was.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/plot.h"
#include "gui/figure_export.h"
#include "gui/report_pdf.h"
#include "report/methods.h"
#include "report/session_report.h"
#include "scratch_dir.h"
#include "test_support.h"

namespace morvane::gui {
namespace {

using testing::ScratchDir;

constexpr int kResultRows = 300;
constexpr const char* kNoPoppler =
    "poppler-utils (pdftoppm, pdftotext, pdfimages) is not installed: scripts/install-deps.sh "
    "installs it";

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool havePoppler() {
  for (const char* tool : {"pdftoppm", "pdftotext", "pdfimages"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  }
  return true;
}

// The standard output of a poppler tool; a failure (and "") when it fails.
std::string popplerOutput(const char* tool, const QStringList& arguments) {
  QProcess process;
  process.start(QString::fromLatin1(tool), arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << tool << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return process.readAllStandardOutput().toStdString();
}

// Two steps: the first with a result text of many lines (one of them wider
// than the page), the second with a figure of large filled red markers.
SessionReport sampleReport() {
  SessionReport report;
  report.date = "2024-05-02T09:30:00Z";
  report.version = "9.8.7";
  report.build = "GCC 12.2 RelWithDebInfo";
  report.threads = 2;
  report.seed = 4242;
  report.scriptName = "apes.mvs";
  report.script = "seed 4242\nload data/apes.txt\ndistances\nplot-means\n";
  ReportInput input;
  input.key = "data/apes.txt";
  input.bytes = 5120;
  input.sha256 = std::string(64, 'a');
  input.groups = 2;
  input.specimens = 40;
  input.landmarks = 8;
  report.inputs.push_back(input);

  ReportStep distances;
  distances.line = "distances";
  distances.settings = {"set boot 100"};
  for (int i = 1; i <= kResultRows; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "row %04d\t%8.4f\n", i, i * 0.125);
    distances.result += row;
    if (i == 10) {
      for (int w = 0; w < 60; ++w) distances.result += "wide ";
      distances.result += "tailword\n";
    }
  }
  report.steps.push_back(distances);

  ReportStep plot;
  plot.line = "plot-means";
  plot.result = "Plotted the group means.\n";
  ReportFigure figure;
  figure.number = 3;
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(i);
    y.push_back(i % 3);
  }
  figure.axes.plot(x, y, "ro", 24.0).markerFilled = true;
  figure.svg = figureSvg(figure.axes, figure.view);
  plot.figures.push_back(figure);
  report.steps.push_back(plot);
  return report;
}

ReportMethods sampleMethods() {
  ReportMethods methods;
  methods.prose = "Shapes were superimposed.\n\nDistances were measured between means.";
  methods.references = {"Author, A. (2001). A study of shapes."};
  return methods;
}

bool isRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }

int redPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += isRed(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

TEST(ReportPdf, PaginatesTheTextAndDrawsTheFigureAsVectors) {
  ScratchDir dir;
  const std::string path = dir.file("report.pdf");
  writeReportPdf(sampleReport(), sampleMethods(), path);
  const std::string pdf = fileBytes(path);
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  if (!havePoppler()) MORVANE_SKIP_UNLESS_CI(kNoPoppler);

  // The pages as pictures, and their text, pages apart at form feeds.
  const QString qpath = QString::fromStdString(path);
  popplerOutput("pdftoppm", {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                             qpath, QString::fromStdString(dir.file("page"))});
  const QStringList pictures =
      QDir(QString::fromStdString(dir.path().string()))
          .entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
  const std::string text = popplerOutput("pdftotext", {qpath, QStringLiteral("-")});
  std::vector<std::string> pageTexts;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\f', start), text.size());
    pageTexts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const int pages = static_cast<int>(pictures.size());
  ASSERT_GT(pages, 2) << "300 lines of results fill more than a page";
  ASSERT_EQ(static_cast<int>(pageTexts.size()), pages);

  // Every page numbered; the sections and every result line, in order.
  for (int p = 0; p < pages; ++p) {
    EXPECT_NE(pageTexts[p].find("Page " + std::to_string(p + 1) + " of " + std::to_string(pages)),
              std::string::npos)
        << "page " << p + 1;
  }
  std::size_t at = 0;
  auto expectNext = [&](const std::string& part) {
    const std::size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << "\"" << part << "\" missing or out of order";
    if (found != std::string::npos) at = found + part.size();
  };
  for (const char* part :
       {"Morvane session report", "2024-05-02T09:30:00Z", "9.8.7", "GCC 12.2 RelWithDebInfo",
        "Threads: 2", "Seed: 4242", "data/apes.txt", "5120", "Shapes were superimposed.",
        "Distances were measured between means.", "A study of shapes.", "Step 1: distances",
        "set boot 100"}) {
    expectNext(part);
  }
  for (int i = 1; i <= kResultRows; ++i) {
    char row[16];
    std::snprintf(row, sizeof row, "row %04d", i);
    expectNext(row);
    if (i == 10) expectNext("tailword");  // wrapped, not cut at the page's edge
  }
  for (const char* part :
       {"Step 2: plot-means", "Plotted the group means.", "Figure 1 (window figure 3)", "apes.mvs",
        "load data/apes.txt", "plot-means"}) {
    expectNext(part);
  }

  // The red markers on the figure's page and on no other.
  int figurePage = -1;
  for (int p = 0; p < pages; ++p) {
    if (pageTexts[p].find("Figure 1 (window figure 3)") != std::string::npos) figurePage = p;
  }
  ASSERT_GT(figurePage, 0) << "the figure follows the long result text";
  for (int p = 0; p < pages; ++p) {
    const QImage picture(QDir(QString::fromStdString(dir.path().string())).filePath(pictures[p]));
    ASSERT_FALSE(picture.isNull()) << pictures[p].toStdString();
    if (p == figurePage) {
      EXPECT_GT(redPixels(picture), 100) << "page " << p + 1;
    } else {
      EXPECT_EQ(redPixels(picture), 0) << "page " << p + 1;
    }
  }

  // No image in the file: the figure is paths and text. pdfimages lists
  // two lines of headings and a line per image.
  const std::string images = popplerOutput("pdfimages", {QStringLiteral("-list"), qpath});
  int lines = 0;
  for (char c : images) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 2) << images;
}

// A step that replaced the grand mean says so below its result, as the HTML
// page does.
TEST(ReportPdf, AStepThatReplacedTheGrandMeanSaysSo) {
  ScratchDir dir;
  const std::string path = dir.file("report.pdf");
  SessionReport report = sampleReport();
  ASSERT_GE(report.steps.size(), 2u);
  report.steps[1].replacedGrandMean = 1;
  writeReportPdf(report, sampleMethods(), path);
  if (!havePoppler()) MORVANE_SKIP_UNLESS_CI(kNoPoppler);
  const std::string text =
      popplerOutput("pdftotext", {QString::fromStdString(path), QStringLiteral("-")});
  const std::size_t step2 = text.find("Step 2: plot-means");
  ASSERT_NE(step2, std::string::npos) << text;
  const std::size_t note = text.find("This step replaced the grand mean of all");
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_GT(note, step2);
  EXPECT_EQ(text.find("This step replaced", note + 1), std::string::npos);
}

TEST(ReportPdf, RefusesAFolderThatDoesNotExist) {
  ScratchDir dir;
  const std::string path = dir.file("missing/report.pdf");
  morvane::testing::expectError([&] { writeReportPdf(sampleReport(), sampleMethods(), path); },
                                path);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// A write that fails partway (here: the process may not write files longer
// than a few kilobytes, a limit root is held to as well) leaves the old file
// whole and no temporary file beside it.
TEST(ReportPdf, KeepsTheOldFileWhenTheWriteFails) {
  ScratchDir dir;
  const std::string path = dir.file("report.pdf");
  std::ofstream(path) << "the report of last week";
  const SessionReport report = sampleReport();
  const ReportMethods methods = sampleMethods();

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  morvane::testing::expectError([&] { writeReportPdf(report, methods, path); }, path);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(fileBytes(path), "the report of last week");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "report.pdf");
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace morvane::gui

// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing library as the command-line program uses it: loaded with
// dlopen into a program that has no Qt application of its own, its C entry
// points writing plot and EPS files, figures as SVG text and reports as PDF.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/gui_plugin.h"
#include "display/plot.h"
#include "report/methods.h"
#include "report/session_report.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

// Tests load the drawing library at run time and call its C entry points directly on figures, axes
// and reports built in this process. The fixture opens the library and looks up the plot and EPS
// exporters before every test; the SVG, release and PDF entry points are looked up inside the test
// that uses them. Each tested entry point returns zero on success, and otherwise writes a message
// into the caller's buffer; the failing cases search that message for the path that could not be
// written. contents reads a whole file, giving an empty text when it cannot be opened.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DrawingLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails this assertion rather
    // than a later call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
    handle_ = dlopen(MORVANE_GUI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    exportPlots_ =
        reinterpret_cast<decltype(&morvane_export_plots)>(dlsym(handle_, "morvane_export_plots"));
    writeEps_ = reinterpret_cast<decltype(&morvane_write_eps)>(dlsym(handle_, "morvane_write_eps"));
    ASSERT_NE(exportPlots_, nullptr);
    ASSERT_NE(writeEps_, nullptr);
    // The GUI entry point is only checked to be exported; no test calls it.
    ASSERT_NE(dlsym(handle_, "morvane_gui_main"), nullptr);
  }
  void TearDown() override {
    // The library stays loaded: Qt keeps references into it for the process.
  }

  void* handle_ = nullptr;
  decltype(&morvane_export_plots) exportPlots_ = nullptr;
  decltype(&morvane_write_eps) writeEps_ = nullptr;
  // Zero-filled so the buffer reads as an empty string when no message was written; its size goes
  // with every call as the limit.
  char error_[512] = {0};
};

TEST_F(DrawingLibrary, ExportsEveryDrawnFigureAsPngAndSvg) {
  Figures figures;
  figures.current().plot({0, 1, 2}, {0, 1, 0}, "bo");
  figures.figure(2).plot({1, 2, 3}, {3, 2, 1}, "r-");
  figures.figure(3);  // opened, never drawn
  figures.figure(1);
  ScratchDir dir;
  const std::string out = dir.file("plots");
  ASSERT_EQ(exportPlots_(&figures, out.c_str(), error_, sizeof error_), 0) << error_;
  for (const char* name : {"figure1", "figure2"}) {
    SCOPED_TRACE(name);
    const std::string png = contents(out + "/" + name + ".png");
    const std::string svg = contents(out + "/" + name + ".svg");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
  }
  // Figure 3 was opened but never drawn, so no file is expected for it.
  EXPECT_FALSE(std::filesystem::exists(out + "/figure3.png"));
}

TEST_F(DrawingLibrary, ReportsAFolderItCannotWriteTo) {
  Figures figures;
  figures.current().plot({0, 1}, {0, 1}, "k.");
  ScratchDir dir;
  const std::string blocker = dir.file("a_file");
  // A plain file stands where the output folder's parent should be, so creating the folder under
  // it must fail.
  std::ofstream(blocker) << "not a folder";
  EXPECT_NE(exportPlots_(&figures, (blocker + "/plots").c_str(), error_, sizeof error_), 0);
  EXPECT_NE(std::string(error_).find(blocker), std::string::npos) << error_;
}

TEST_F(DrawingLibrary, WritesAnEpsFile) {
  PlotAxes axes;
  axes.plot({0, 1, 2}, {0, 1, 0}, "m+");
  axes.setTitle("GrandMean");
  ScratchDir dir;
  const std::string path = dir.file("figure.eps");
  ASSERT_EQ(writeEps_(&axes, path.c_str(), nullptr, error_, sizeof error_), 0) << error_;
  const std::string eps = contents(path);
  // rfind from position 0 can only match at the start, so this is a prefix test for the EPS
  // header.
  EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  EXPECT_NE(eps.find("\n%%BoundingBox:"), std::string::npos);
}

TEST_F(DrawingLibrary, ReportsAnEpsFileItCannotWrite) {
  PlotAxes axes;
  axes.plot({0, 1}, {0, 1}, "k.");
  ScratchDir dir;
  const std::string path = dir.file("no_such_folder/figure.eps");
  EXPECT_NE(writeEps_(&axes, path.c_str(), nullptr, error_, sizeof error_), 0);
  EXPECT_NE(std::string(error_).find("figure.eps"), std::string::npos) << error_;
}

TEST_F(DrawingLibrary, DrawsAFigureAsSvgTextAndWritesAReportAsPdf) {
  const auto figureSvg =
      reinterpret_cast<decltype(&morvane_figure_svg)>(dlsym(handle_, "morvane_figure_svg"));
  const auto release = reinterpret_cast<decltype(&morvane_free)>(dlsym(handle_, "morvane_free"));
  const auto writePdf = reinterpret_cast<decltype(&morvane_write_report_pdf)>(
      dlsym(handle_, "morvane_write_report_pdf"));
  ASSERT_NE(figureSvg, nullptr);
  ASSERT_NE(release, nullptr);
  ASSERT_NE(writePdf, nullptr);

  ReportFigure figure;
  figure.axes.plot({0, 1, 2}, {0, 1, 0}, "bo");
  char* svg = nullptr;
  ASSERT_EQ(figureSvg(&figure.axes, nullptr, &svg, error_, sizeof error_), 0) << error_;
  ASSERT_NE(svg, nullptr);
  figure.svg = svg;
  // The text is handed back through the library's own release call once figure.svg holds it; the
  // check below reads figure.svg, not the released pointer.
  release(svg);
  EXPECT_NE(figure.svg.find("<svg"), std::string::npos);

  SessionReport report;
  ReportStep step;
  step.line = "plot";
  step.figures.push_back(figure);
  report.steps.push_back(step);
  const ReportMethods methods;
  ScratchDir dir;
  const std::string path = dir.file("report.pdf");
  ASSERT_EQ(writePdf(&report, &methods, path.c_str(), error_, sizeof error_), 0) << error_;
  EXPECT_EQ(contents(path).rfind("%PDF-", 0), 0u);

  // The folder in this path was never made, so the write fails, and the message must name the full
  // path.
  const std::string unwritable = dir.file("no_such_folder/report.pdf");
  EXPECT_NE(writePdf(&report, &methods, unwritable.c_str(), error_, sizeof error_), 0);
  EXPECT_NE(std::string(error_).find(unwritable), std::string::npos) << error_;
}

}  // namespace
}  // namespace morvane::gui::testing

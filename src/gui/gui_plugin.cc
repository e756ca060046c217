// SPDX-License-Identifier: GPL-3.0-or-later
// The C entry points of libmorvane_gui.so, which the command-line program
// loads when it must open the window or draw figures. No exception crosses
// this boundary: errors come back as a status and a message.
#include "app/gui_plugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "gui/desktop.h"
#include "gui/figure_export.h"
#include "gui/report_pdf.h"
#include "report/methods.h"
#include "report/session_report.h"

namespace {

int fail(const std::string& message, char* error, int errorSize) {
  if (error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "%s", message.c_str());
  return 1;
}

}  // namespace

extern "C" {

int morvane_gui_main(int argc, char** argv) {
  try {
    return morvane::gui::runDesktop(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << std::endl;
    return 1;
  }
}

int morvane_export_plots(const morvane::Figures* figures, const char* dir, char* error,
                         int errorSize) {
  if (figures == nullptr || dir == nullptr)
    return fail("No figures or no folder given", error, errorSize);
  try {
    morvane::gui::exportFigures(*figures, dir);
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what(), error, errorSize);
  }
}

int morvane_write_eps(const morvane::PlotAxes* axes, const char* path,
                      const morvane::ViewOptions* view, char* error, int errorSize) {
  if (axes == nullptr || path == nullptr)
    return fail("No plot or no file name given", error, errorSize);
  try {
    morvane::gui::ensureApplication();
    morvane::gui::writeEps(*axes, path, morvane::gui::kExportSize,
                           view != nullptr ? *view : morvane::ViewOptions{});
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what(), error, errorSize);
  }
}

int morvane_write_figure(const morvane::PlotAxes* axes, const char* path, int format,
                         const morvane::ViewOptions* view, char* error, int errorSize) {
  if (axes == nullptr || path == nullptr)
    return fail("No plot or no file name given", error, errorSize);
  try {
    morvane::gui::ensureApplication();
    const morvane::ViewOptions options = view != nullptr ? *view : morvane::ViewOptions{};
    switch (static_cast<morvane::FigureFormat>(format)) {
      case morvane::FigureFormat::kEps:
        morvane::gui::writeEps(*axes, path, morvane::gui::kExportSize, options);
        return 0;
      case morvane::FigureFormat::kSvg:
        morvane::gui::writeSvg(*axes, path, morvane::gui::kExportSize, options);
        return 0;
      case morvane::FigureFormat::kPng:
        morvane::gui::writePng(*axes, path, morvane::gui::kExportSize, options);
        return 0;
    }
    return fail("No such figure format: " + std::to_string(format), error, errorSize);
  } catch (const std::exception& e) {
    return fail(e.what(), error, errorSize);
  }
}

int morvane_figure_svg(const morvane::PlotAxes* axes, const morvane::ViewOptions* view, char** svg,
                       char* error, int errorSize) {
  if (svg == nullptr) return fail("Nowhere to put the SVG document", error, errorSize);
  *svg = nullptr;
  if (axes == nullptr) return fail("No plot given", error, errorSize);
  try {
    morvane::gui::ensureApplication();
    const std::string text =
        morvane::gui::figureSvg(*axes, view != nullptr ? *view : morvane::ViewOptions{});
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return fail("No memory for the SVG document", error, errorSize);
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *svg = copy;
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what(), error, errorSize);
  }
}

void morvane_free(void* memory) { std::free(memory); }

int morvane_write_report_pdf(const morvane::SessionReport* report,
                             const morvane::ReportMethods* methods, const char* path, char* error,
                             int errorSize) {
  if (report == nullptr || path == nullptr) {
    return fail("No report or no file name given", error, errorSize);
  }
  try {
    morvane::gui::writeReportPdf(*report, methods != nullptr ? *methods : morvane::ReportMethods{},
                                 path);
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what(), error, errorSize);
  }
}

}  // extern "C"

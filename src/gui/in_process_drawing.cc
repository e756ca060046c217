// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/in_process_drawing.h"

#include "gui/figure_export.h"
#include "gui/report_pdf.h"

namespace morvane::gui {

BatchDrawing inProcessDrawing() {
  BatchDrawing drawing;
  drawing.exportPlots = [](const Figures& figures, const std::string& dir) {
    exportFigures(figures, dir);
  };
  drawing.writeFigure = [](const PlotAxes& axes, const std::string& path, FigureFormat format,
                           const ViewOptions& view) {
    switch (format) {
      case FigureFormat::kEps: writeEps(axes, path, kExportSize, view); break;
      case FigureFormat::kSvg: writeSvg(axes, path, kExportSize, view); break;
      case FigureFormat::kPng: writePng(axes, path, kExportSize, view); break;
    }
  };
  drawing.figureSvg = [](const PlotAxes& axes, const ViewOptions& view) {
    return figureSvg(axes, view);
  };
  drawing.writeReportPdf = [](const SessionReport& report, const ReportMethods& methods,
                              const std::string& path) { writeReportPdf(report, methods, path); };
  return drawing;
}

}  // namespace morvane::gui

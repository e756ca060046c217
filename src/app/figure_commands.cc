// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/figure_commands.h"

#include "app/dialogs.h"
#include "files/landmark_file.h"

namespace morvane {
namespace {

Limits withMargin(const Limits& t) {
  const double rx = t.xmax - t.xmin, ry = t.ymax - t.ymin;
  return {t.xmin - 0.03 * rx, t.xmax + 0.03 * rx, t.ymin - 0.03 * ry, t.ymax + 0.03 * ry};
}

}  // namespace

void CopyBigImage(UserInterface& ui) {
  PlotAxes& axes = ui.gca();
  // The window's guides count, so that they show whole when it draws them.
  axes.setLimits(withMargin(axes.limits(true)));
  axes.axisEqual();
  try {
    ui.copyToClipboard(axes);
  } catch (...) {
    axes.axisAuto();
    axes.axisEqual();
    throw;
  }
  axes.axisAuto();
  axes.axisEqual();
}

void CopyImageEPS(UserInterface& ui) {
  PlotAxes& axes = ui.gca();
  axes.setLimits(withMargin(axes.limits()));
  axes.axisAuto();
  axes.axisEqual();
  std::optional<FileChoice> choice = ui.uiputfile({"*.*"}, kEpsDialogTitle);
  if (!choice) return;
  ui.writeEps(axes, choice->path());
  enterFolderOf(*choice, false);
}

const char* figureDialogTitle(FigureFormat format) {
  switch (format) {
    case FigureFormat::kSvg: return "Export the figure as SVG";
    case FigureFormat::kPng: return "Export the figure as PNG";
    case FigureFormat::kEps: break;
  }
  return "Export the figure as EPS";
}

const char* figureExtension(FigureFormat format) {
  switch (format) {
    case FigureFormat::kSvg: return ".svg";
    case FigureFormat::kPng: return ".png";
    case FigureFormat::kEps: break;
  }
  return ".eps";
}

FigureFormat figureFormatNamed(const std::string& name) {
  for (FigureFormat f : {FigureFormat::kEps, FigureFormat::kSvg, FigureFormat::kPng}) {
    if (landmark_text::equalsNoCase(name, std::string_view(figureExtension(f)).substr(1))) return f;
  }
  throw Error("A figure is written as eps, svg or png, not \"" + name + "\"");
}

void exportFigure(UserInterface& ui, FigureFormat format) {
  const PlotAxes& axes = ui.gca();
  const std::string extension = figureExtension(format);
  std::optional<FileChoice> choice = ui.uiputfile({"*" + extension}, figureDialogTitle(format));
  if (!choice) return;
  ui.writeFigure(axes, choice->path(), format);
}

void copyFigure(UserInterface& ui) { ui.copyToClipboard(ui.gca()); }

void spiffyfish(UserInterface& ui) { ui.setPointer(Pointer::Fish); }
void boringcursor(UserInterface& ui) { ui.setPointer(Pointer::Arrow); }

}  // namespace morvane

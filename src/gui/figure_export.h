// SPDX-License-Identifier: GPL-3.0-or-later
// Figure export: a PlotAxes as PNG, SVG, Encapsulated PostScript, or on the
// clipboard.
//
// Every function draws the model afresh on a hidden QCustomPlot of the given
// size, so what is written does not depend on the window's size or on whether
// a window exists at all. SVG and EPS are drawn through the vector paint
// device of vector/vector_paint.h, so that a plot of many thousand markers makes a
// file of tens of bytes per marker.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <string>

#include "display/plot.h"
#include "gui/axes_view.h"

namespace morvane::gui {

// The size, in pixels at 96 dots per inch, of an exported figure.
inline constexpr QSize kExportSize{800, 600};

// Makes sure a QApplication exists. When there is none, one is created on the
// "offscreen" platform and kept for the rest of the process (the session
// runner has no window). Throws Error when another kind of Qt application
// object already runs, since widgets cannot be drawn then.
void ensureApplication();

// The axes drawn as an SVG document / as an image of the given size.
// view: the window's View options for the drawing (none by default, as the
// session runner draws).
QByteArray renderSvg(const PlotAxes& axes, QSize size = kExportSize, const ViewOptions& view = {});
QImage renderImage(const PlotAxes& axes, QSize size = kExportSize, const ViewOptions& view = {});

// The axes as an SVG document of the export size, as text: what writeSvg
// writes to a file, for a document that holds its figures inline (a session
// report).
std::string figureSvg(const PlotAxes& axes, const ViewOptions& view = {});

// Write the axes to a file; each throws Error naming the file when it cannot
// be written.
void writePng(const PlotAxes& axes, const std::string& path, QSize size = kExportSize,
              const ViewOptions& view = {});
void writeSvg(const PlotAxes& axes, const std::string& path, QSize size = kExportSize,
              const ViewOptions& view = {});
void writeEps(const PlotAxes& axes, const std::string& path, QSize size = kExportSize,
              const ViewOptions& view = {});

// Writes figureN.png and figureN.svg into dir (created if missing) for every
// figure that was ever drawn. Throws Error when a file cannot be written.
void exportFigures(const Figures& figures, const std::string& dir);

// Puts the axes on the clipboard as an SVG vector image and as a bitmap.
// Throws Error when the application has no clipboard.
void copyToClipboard(const PlotAxes& axes, QSize size = kExportSize, const ViewOptions& view = {});

}  // namespace morvane::gui

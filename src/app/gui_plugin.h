// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points of the drawing library (libmorvane_gui.so).
//
// The command-line program links only the core, so a session script that draws
// no figure starts no GUI toolkit. When it must open the window, write plot
// files or an EPS file, draw a report's figures or write a report as PDF, it
// loads the drawing library from its own folder and calls these functions.
#pragma once

#include "display/plot.h"
#include "display/view_options.h"

// The session report lives in a library above this one; the entry points only
// pass it through.
namespace morvane {
struct SessionReport;
struct ReportMethods;
}  // namespace morvane

extern "C" {

// Runs the desktop window; returns the process exit status.
int morvane_gui_main(int argc, char** argv);

// Writes each figure as NAME.png and NAME.svg into dir (figure1, figure2, ...).
// Returns 0, or nonzero with a message in error (at most errorSize bytes).
int morvane_export_plots(const morvane::Figures* figures, const char* dir, char* error,
                         int errorSize);

// Writes one axes as an Encapsulated PostScript file, drawn with the View
// options view (none: all off).
int morvane_write_eps(const morvane::PlotAxes* axes, const char* path,
                      const morvane::ViewOptions* view, char* error, int errorSize);

// Writes one axes as a figure file in format (a morvane::FigureFormat),
// drawn with the View options view (none: all off).
int morvane_write_figure(const morvane::PlotAxes* axes, const char* path, int format,
                         const morvane::ViewOptions* view, char* error, int errorSize);

// One axes as an SVG document (the export size, the View options view; none:
// all off), in *svg: a nul-terminated string allocated with malloc, which the
// caller frees with morvane_free. Returns 0, or nonzero with a message in
// error and *svg null.
int morvane_figure_svg(const morvane::PlotAxes* axes, const morvane::ViewOptions* view, char** svg,
                       char* error, int errorSize);

// Frees what an entry point above allocated for the caller (null: nothing).
void morvane_free(void* memory);

// Writes a session report with its methods paragraph as a PDF file; path is
// replaced only once the whole file is written. Returns 0, or nonzero with a
// message in error.
int morvane_write_report_pdf(const morvane::SessionReport* report,
                             const morvane::ReportMethods* methods, const char* path, char* error,
                             int errorSize);
}

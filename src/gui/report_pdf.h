// SPDX-License-Identifier: GPL-3.0-or-later
// A session report as a PDF: the same document as the HTML form, on A4 pages
// numbered in the footer, its figures drawn as vectors.
//
// In order: the title with the date, the version and build, the threads and
// the seed; the table of input files; the methods paragraphs and their
// references; every step (its line as a heading, the lines that set it up,
// its result text as the runner printed it, its figures); and the session
// script. Text that does not fit goes on to the next page; a line of the
// result text or the script is wrapped only where it is wider than the page.
// A figure is the SVG document its ReportFigure holds, drawn with Qt's SVG
// renderer at the text's width.
#pragma once

#include <string>

#include "report/methods.h"
#include "report/session_report.h"

namespace morvane::gui {

// Writes the report to path. The document is written beside path under
// another name and renamed over it once complete, so a failure leaves
// whatever was at path as it was. Throws Error naming the file and the
// reason when it cannot be written.
void writeReportPdf(const SessionReport& report, const ReportMethods& methods,
                    const std::string& path);

}  // namespace morvane::gui

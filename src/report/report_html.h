// SPDX-License-Identifier: GPL-3.0-or-later
// A session report as one self-contained HTML file, and the same file read
// back. The page needs nothing beside it: styles inline, figures as inline
// SVG, no scripts. What the verifier needs (the seed, the inputs' checksums,
// each step's result, the script) is the page's own visible text, marked so
// it can be found again; nothing is stored twice, so an edit of a shown
// number is an edit of the stored one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/methods.h"
#include "report/session_report.h"

namespace morvane {

// The page. Every figure's svg must be filled in. An id may stand once in a
// page, so the ids a figure defines (its clip paths) and its references to
// them take the figure's number: "c0" in figure 3 is "f3-c0". The svg
// strings themselves are not changed.
std::string reportHtml(const SessionReport& report, const ReportMethods& methods);

// What a report keeps for its replay.
struct StoredStep {
  std::string line;
  std::string result;
};
struct StoredReport {
  std::uint64_t seed = 0;
  std::string scriptName;
  std::string script;
  std::vector<ReportInput> inputs;  // key, bytes and sha256
  std::vector<StoredStep> steps;
};

// Reads a page written by reportHtml. Throws Error saying what is wrong when
// the text is not such a page, or its script or results were cut or changed
// beyond reading.
StoredReport readReportHtml(std::string_view html);

// Text with &, <, > and " written as entities, and back.
std::string escapeHtml(std::string_view text);
std::string unescapeHtml(std::string_view text);

}  // namespace morvane

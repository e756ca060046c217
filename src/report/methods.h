// SPDX-License-Identifier: GPL-3.0-or-later
// The methods paragraph of a report: what the session's steps did, in the
// prose of a paper's methods section, with the literature behind each method.
// Built from the steps that ran, so a method that did not run is not named.
#pragma once

#include <string>
#include <vector>

#include "report/session_report.h"

namespace morvane {

struct ReportMethods {
  std::string prose;                    // one or more paragraphs, blank-line separated
  std::vector<std::string> references;  // the works the prose cites, in citation order
};

ReportMethods methodsOf(const std::vector<ReportStep>& steps);

}  // namespace morvane

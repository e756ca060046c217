// SPDX-License-Identifier: GPL-3.0-or-later
// Is it sample size: the rarefaction of each group's specimens, its script
// line and its action.
//
// rarefy-specimens [metric=pv|sv|mpd] [draws=R] [sizes=M1,M2,...]: each
// group's disparity when only M of its specimens are drawn, R times (1000
// unless said) at every M from 3 to the group's size unless sizes are given,
// in the results box and in figure 5. A call line runs it as
// rarefySpecimens(options).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/actions/compared_metric.h"
#include "app/script_lines.h"

namespace morvane {

struct ActionContext;

struct RarefySpecimensRequest {
  ComparedMetric metric = ComparedMetric::kProcrustesVariance;
  int draws = 1000;
  std::vector<int> sizes;  // none: every size from 3
  bool operator==(const RarefySpecimensRequest&) const = default;
};
inline constexpr std::string_view kRarefySpecimensLine = "rarefy-specimens";
inline constexpr const char* kRarefySpecimensFunction = "rarefySpecimens";
// The text after the line's word to the request; throws Error with the
// runner's message for a line it cannot read.
RarefySpecimensRequest parseRarefySpecimensLine(const std::string& rest);
ScriptLine formatRarefySpecimensLine(const RarefySpecimensRequest& request);
// The draws= and sizes= options alone, as the line reads them: the draws
// from 40 to 100,000; the sizes "all" (none) or M1,M2,... Each throws Error
// with the line's message.
int drawsOption(const std::string& value);
std::vector<int> sizesOption(const std::string& value);
// A list of sizes as the line writes it ("3,5,10"), and back; throws Error
// for anything but whole numbers from 2 apart by commas.
std::string sizesText(const std::vector<int>& sizes);
std::vector<int> parseSizes(const std::string& text);

struct AnalysisState;

namespace actions {
// What rarefySpecimens refuses before it runs, with its message: no loaded
// groups, groups it cannot compare, draws or sizes out of range. Throws Error.
void checkRarefySpecimens(const AnalysisState& s, const RarefySpecimensRequest& request);
// The rarefaction of each group's specimens, fitted onto the grand mean as
// the morphospace does: the report, and the curves with their 95 percent
// bands in figure 5. Throws Error for no loaded groups.
void rarefySpecimens(ActionContext& c, const RarefySpecimensRequest& request);
}  // namespace actions

}  // namespace morvane

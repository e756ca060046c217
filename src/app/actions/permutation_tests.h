// SPDX-License-Identifier: GPL-3.0-or-later
// Which groups differ in disparity: the permutation test of every pair of
// groups, its script line and its action.
//
// compare-disparity [metric=pv|sv|mpd] [permutations=N]: the disparity of
// each loaded group, fitted onto the grand mean (Procrustes variance unless
// said), and a permutation test of every pair of groups with N permutations
// (999 unless said; 1 to 10,000,000), in the results box. A call line runs it
// as compareDisparity(options).
#pragma once

#include <string>
#include <string_view>

#include "app/actions/compared_metric.h"
#include "app/script_lines.h"

namespace morvane {

struct ActionContext;

struct CompareDisparityRequest {
  ComparedMetric metric = ComparedMetric::kProcrustesVariance;
  int permutations = 999;
  bool operator==(const CompareDisparityRequest&) const = default;
};
inline constexpr std::string_view kCompareDisparityLine = "compare-disparity";
inline constexpr const char* kCompareDisparityFunction = "compareDisparity";
// The text after the line's word to the request; throws Error with the
// runner's message for a line it cannot read.
CompareDisparityRequest parseCompareDisparityLine(const std::string& rest);
ScriptLine formatCompareDisparityLine(const CompareDisparityRequest& request);
// The permutations= option alone, as the line reads it (1 to 10,000,000).
int permutationsOption(const std::string& value);

struct AnalysisState;

namespace actions {
// What compareDisparity refuses before it runs, with its message: no loaded
// groups, groups it cannot compare, a count out of range. Throws Error.
void checkCompareDisparity(const AnalysisState& s, const CompareDisparityRequest& request);
// Every specimen fitted onto the grand mean as the morphospace does; the
// disparity of each group and the pairwise permutation tests, in the results
// box. Throws Error for no loaded groups.
void compareDisparity(ActionContext& c, const CompareDisparityRequest& request);
}  // namespace actions

}  // namespace morvane

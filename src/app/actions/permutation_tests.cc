// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/actions/permutation_tests.h"

#include "app/actions/actions.h"
#include "disparity/permutation_tests.h"
#include "platform/error.h"

namespace morvane {

// The bounds handed to countIn, 1 and 10,000,000, are the whole accepted range of permutations=.
int permutationsOption(const std::string& value) {
  return countIn("permutations", value, 1, 10'000'000);
}

CompareDisparityRequest parseCompareDisparityLine(const std::string& rest) {
  const std::string usage = "compare-disparity takes metric=pv|sv|mpd and permutations=N";
  // Options left out keep the request's defaults (the Procrustes variance and 999). A key given
  // twice keeps its last value, since each pair overwrites the field.
  CompareDisparityRequest r;
  for (const auto& [key, value] : keyValues(rest, usage)) {
    if (key == "metric") {
      r.metric = comparedMetricOption(value, usage);
    } else if (key == "permutations") {
      r.permutations = permutationsOption(value);
    } else {
      // Any other key is refused with the usage followed by the pair as written. For example,
      // seed=3 ends the message with: not "seed=3".
      throw Error(usage + ", not \"" + key + "=" + value + "\"");
    }
  }
  return r;
}

ScriptLine formatCompareDisparityLine(const CompareDisparityRequest& r) {
  // Both options are always written, even at their defaults, so parseCompareDisparityLine reads
  // the line back to an equal request.
  return {std::string(kCompareDisparityLine) +
              " metric=" + std::string(comparedMetricName(r.metric)) +
              " permutations=" + std::to_string(r.permutations),
          {}};
}

namespace actions {

void checkCompareDisparity(const AnalysisState& s, const CompareDisparityRequest& request) {
  if (s.count == 0) throw Error("The comparison of disparity needs loaded groups; none is loaded");
  checkPairwiseDisparityTests(s.groups(), request.permutations);
}

void compareDisparity(ActionContext& c, const CompareDisparityRequest& request) {
  const AnalysisState& s = c.state;
  // Every refusal is thrown before busy, so an unusable request never shows the busy state.
  checkCompareDisparity(s, request);
  std::string used;
  // grandMeanFor fills used, which is handed on to the report.
  const RowVector grandmean = grandMeanFor(s, used);
  c.busy();
  const DisparityTests r = pairwiseDisparityTests(
      s.groups(), grandmean, disparityMetricOf(request.metric), request.permutations, c.runSeed(),
      c.progress(), c.pooledReestimation());
  c.reportReestimated(disparityTestsReport(r, s.names(), used), 1, s.count);
  c.showReplicates([&] { return disparityTestsReplicates(r, s.names()); });
  c.done();
}

}  // namespace actions
}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/actions/compared_metric.h"

#include "disparity/group_disparity.h"
#include "platform/error.h"

namespace morvane {
namespace {

// One row per measure; both directions of the name lookup scan this table, so a name and its
// measure always agree.
struct MetricName {
  ComparedMetric metric;
  std::string_view name;
};
constexpr MetricName kMetricNames[] = {
    {ComparedMetric::kProcrustesVariance, "pv"},
    {ComparedMetric::kSumOfVariances, "sv"},
    {ComparedMetric::kMeanPairwiseDistance, "mpd"},
};

}  // namespace

std::string_view comparedMetricName(ComparedMetric metric) {
  for (const MetricName& m : kMetricNames) {
    if (m.metric == metric) return m.name;
  }
  // Reached only by a value outside the table's rows; such a value is named as the Procrustes
  // variance.
  return "pv";
}

std::optional<ComparedMetric> comparedMetricNamed(std::string_view name) {
  for (const MetricName& m : kMetricNames) {
    // The match is exact and case-sensitive: "PV" or " pv" finds nothing.
    if (m.name == name) return m.metric;
  }
  return std::nullopt;
}

ComparedMetric comparedMetricOption(const std::string& value, const std::string& usage) {
  if (const std::optional<ComparedMetric> m = comparedMetricNamed(value)) return *m;
  // With usage "U" and value "x", the message ends with: not "x".
  throw Error(usage +
              "; metric= is pv (Procrustes variance), sv (sum of variances) or mpd "
              "(mean pairwise distance), not \"" +
              value + "\"");
}

DisparityMetric disparityMetricOf(ComparedMetric metric) {
  switch (metric) {
    case ComparedMetric::kSumOfVariances: return DisparityMetric::SumOfVariances;
    case ComparedMetric::kMeanPairwiseDistance: return DisparityMetric::MeanPairwiseDistance;
    // The Procrustes variance shares the return below with any value outside the enum's three
    // cases.
    case ComparedMetric::kProcrustesVariance: break;
  }
  return DisparityMetric::ProcrustesVariance;
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/metric_space.h"

#include <algorithm>
#include <string>
#include <utility>

#include "disparity/principal_components.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The cumulated variances reach a share when short of it by at most this
// fraction of the total (rounding).
constexpr double kShareSlack = 1e-12;

// Subject of every error message below, so each one reads as a sentence about the disparity
// metrics.
const char* kWhat = "The disparity metrics";

}  // namespace

// Checks run in a fixed order: the grand mean's width comes first for every kind. The tangent kind
// returns before the component count, the share or the number of specimens is looked at, so those
// inputs are refused only when components are actually computed.
MetricSpace metricSpace(const Matrix& tangent, const RowRef& grandMean, Eigen::Index cap,
                        const MetricSpaceChoice& choice) {
  const Eigen::Index p = tangent.cols();
  if (grandMean.size() != p) {
    throw Error(sprintf("%s need the grand mean's point among the specimens' points, %i numbers; "
                        "it has %i",
                        {kWhat, p, grandMean.size()}));
  }
  MetricSpace out;
  // The points pass through unchanged, q is the full width p, and share keeps its default of 1.
  if (choice.kind == MetricSpaceChoice::Kind::Tangent) {
    out.points = tangent;
    out.grandMean = grandMean;
    out.q = static_cast<int>(p);
    return out;
  }
  if (choice.kind == MetricSpaceChoice::Kind::Components && choice.components < 1) {
    throw Error(
        sprintf("%s need at least one principal component; %i asked", {kWhat, choice.components}));
  }
  if (choice.kind == MetricSpaceChoice::Kind::VarianceShare &&
      !(choice.share > 0.0 && choice.share <= 1.0)) {
    throw Error(sprintf("%s take a share of the variance above 0 and at most 1; %g asked",
                        {kWhat, choice.share}));
  }
  // The covariance divides by n - 1, so a single specimen would give no variance to split into
  // components.
  if (tangent.rows() < 2) {
    throw Error(sprintf("%s in principal components need at least two specimens in all; %i "
                        "loaded",
                        {kWhat, tangent.rows()}));
  }
  PrincipalComponents pcs;
  try {
    // Any Error from the eigen-decomposition is replaced by one general message, so the caller
    // does not see the solver's own wording.
    pcs = principalComponents(tangent, cap);
  } catch (const Error&) {
    throw Error("The principal components could not be computed from these data");
  }
  const Eigen::Index m = pcs.eigenvalues.size();
  // No component survives when every variance is at or below the rounding threshold, or when cap
  // is 0.
  if (m == 0) {
    throw Error(sprintf("%s in principal components need specimens that differ: there is no "
                        "component with variance",
                        {kWhat}));
  }
  Eigen::Index q = 0;
  if (choice.kind == MetricSpaceChoice::Kind::Components) {
    q = choice.components;
    if (q > m) {
      throw Error(sprintf("%s can use at most %i principal %s, those with variance; %i asked",
                          {kWhat, m, m == 1 ? "component" : "components", q}));
    }
  } else {
    // Worked example: eigenvalues 3, 1, 0.5 with total 4.5 and share 0.8 give a target just under
    // 3.6. After one component the sum is 3, still short; after two it is 4, so q = 2. The loop
    // also stops at m, even if the kept variances never reach a share of 1.
    const double target = (choice.share - kShareSlack) * pcs.total;
    double cumulated = 0.0;
    while (q < m && cumulated < target) cumulated += pcs.eigenvalues(q++);
    q = std::max<Eigen::Index>(q, 1);
  }
  out.q = static_cast<int>(q);
  out.points = pcs.scores.leftCols(q);
  // The grand mean is projected as the scores are, minus the pooled centre and onto the same q
  // loadings, so it lies in the same coordinates as points.
  out.grandMean = (grandMean - pcs.centre) * pcs.loadings.leftCols(q);
  // The total is the trace of all p columns, so variance in the components that were dropped
  // counts against the share.
  out.share = pcs.total > 0.0 ? pcs.eigenvalues.head(q).sum() / pcs.total : 1.0;
  return out;
}

MetricSpace metricSpace(const TangentCoordinates& t, const MetricSpaceChoice& choice) {
  const Eigen::Index p = t.tangent.cols();
  // For p = 2k numbers, p - 4 equals 2k - 4. Clamping at 0 means a width below 4 gives cap 0,
  // which leads to the error for no component with variance.
  const Eigen::Index cap = std::max<Eigen::Index>(p - 4, 0);
  // Only the first p numbers of grandmean are passed as the grand mean's point.
  return metricSpace(t.tangent, t.grandmean.head(p), cap, choice);
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the groups' disparity, the permutation tests and the
// specimen rarefaction share: three groups of varied specimens, their grand
// mean, the measures, and running on a chosen number of threads.
#pragma once

#include <functional>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/grand_mean.h"
#include "disparity/group_disparity.h"
#include "platform/types.h"
#include "varied_specimens.h"

namespace morvane::testing {

using Groups = std::vector<Matrix>;

inline Groups threeGroups() {
  return {variedSpecimens(12, 7, 1), variedSpecimens(9, 7, 2, 0.08),
          variedSpecimens(15, 7, 3, 0.03)};
}

inline RowVector grandMeanOf(const Groups& groups) {
  return grandMeanOfSpecimens(groups).grandmean;
}

inline const std::vector<DisparityMetric> kComparedMetrics = {
    DisparityMetric::ProcrustesVariance, DisparityMetric::SumOfVariances,
    DisparityMetric::MeanPairwiseDistance};

// Rounding allowed where two routes compute the same number: sums of a few
// hundred terms of similar size.
inline constexpr double kComparisonRounding = 1e-12;

// Equal matrices, NaN equal to NaN (the p-values' diagonals).
inline bool sameNumbers(const Matrix& a, const Matrix& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         (a.array() == b.array() || (a.array().isNaN() && b.array().isNaN())).all();
}

// Runs the body with replicates on n threads, then puts every core back.
inline void withThreads(int n, const std::function<void()>& body) {
  setReplicateThreads(n);
  body();
  setReplicateThreads(0);
}

}  // namespace morvane::testing

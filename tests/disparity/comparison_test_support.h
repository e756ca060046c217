// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the groups' disparity, the permutation tests and the
// specimen rarefaction share: three groups of varied specimens, their grand
// mean, the measures, and running on a chosen number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <span>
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

// The re-estimations the comparisons' tests hand in, over the specimens of
// groups numbered through all groups: looks checks that it is handed each
// drawn set as those specimens' own rows (counting its calls, noting any
// wrong set), and changes nothing; flattens makes every specimen the first.
class ReestimationProbe {
 public:
  explicit ReestimationProbe(const Groups& groups) : all_(rowsOf(groups)) {}

  Reestimate looks() {
    return [this](std::span<const Eigen::Index> from, std::span<const Eigen::Index> drawn,
                  Matrix& rows) {
      ++calls;
      bool ok = from.size() == drawn.size() &&
                std::equal(from.begin(), from.end(), drawn.begin()) &&
                drawn.size() == static_cast<std::size_t>(rows.rows());
      for (std::size_t i = 0; ok && i < drawn.size(); ++i) {
        ok = drawn[i] >= 0 && drawn[i] < all_.rows() &&
             rows.row(Eigen::Index(i)) == all_.row(drawn[i]);
      }
      if (!ok) wrong = true;
    };
  }
  Reestimate flattens() const {
    return [this](std::span<const Eigen::Index>, std::span<const Eigen::Index>, Matrix& rows) {
      rows = all_.row(0).replicate(rows.rows(), 1);
    };
  }

  std::atomic<int> calls{0};
  std::atomic<bool> wrong{false};

 private:
  static Matrix rowsOf(const Groups& groups) {
    Eigen::Index n = 0;
    for (const Matrix& g : groups) n += g.rows();
    Matrix all(n, groups.front().cols());
    Eigen::Index at = 0;
    for (const Matrix& g : groups) {
      all.middleRows(at, g.rows()) = g;
      at += g.rows();
    }
    return all;
  }
  Matrix all_;
};

}  // namespace morvane::testing

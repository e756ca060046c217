// SPDX-License-Identifier: GPL-3.0-or-later
// The disparity of each group on the tangent coordinates, and what the
// analyses that compare groups by it share: the permutation tests
// (disparity/permutation_tests.h) and the specimen rarefaction
// (disparity/specimen_rarefaction.h).
//
// Every specimen is first fitted onto the grand mean and projected into the
// tangent space at it, exactly as for the principal components of shape
// (tangentCoordinates, disparity/tangent_coordinates.h); t_i is specimen i's
// point there (2k numbers). The Procrustes distance of two specimens is the
// Euclidean distance |t_i - t_j| of their points. For a set of n specimens
// with mean point m = (1/n) sum t_i the three measures of disparity are
//
//   Procrustes variance   PV  = (1/n)       sum_i |t_i - m|^2
//   sum of variances      SV  = (1/(n - 1)) sum_i |t_i - m|^2
//                               (the trace of the covariance matrix of the
//                               tangent coordinates)
//   mean pairwise distance MPD = (2 / (n (n - 1))) sum_{i<j} |t_i - t_j|
//
// A group's partial disparity (PV and SV only) is its share of the disparity
// of all N specimens pooled, measured about the mean point of them all, M:
// sum_{i in g} |t_i - M|^2 divided by N (PV) or N - 1 (SV). The partial
// disparities of the groups add up to the pooled disparity. MPD has no such
// split.
//
// Specimens are numbered through all groups in order, 0-based: group 1's
// first, then group 2's, and so on.
#pragma once

#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "disparity/groups.h"
#include "disparity/resampling.h"
#include "platform/random.h"
#include "platform/types.h"

namespace morvane {

enum class DisparityMetric {
  ProcrustesVariance,    // PV, the default
  SumOfVariances,        // SV
  MeanPairwiseDistance,  // MPD
};

// The measure's name as the reports write it ("Procrustes variance", "sum of
// variances", "mean pairwise Procrustes distance").
std::string disparityMetricName(DisparityMetric metric);

// The disparity of each group and of all specimens pooled.
struct GroupDisparities {
  DisparityMetric metric = DisparityMetric::ProcrustesVariance;
  int landmarks = 0;       // k
  std::vector<int> sizes;  // per group: its number of specimens
  RowVector disparity;     // per group
  double total = 0;        // all specimens pooled, as one set
  RowVector partial;       // per group (PV and SV; empty for MPD): they add up
                           // to total
};

// What the permutation tests call themselves in their messages.
inline constexpr const char* kGroupComparison = "The comparison of disparity among groups";

// groups: G >= 2 groups (rows x1 y1 ... xk yk s, one width, k >= 3), each of at
// least two specimens; grandmean: a row of that width (only its shape is
// used). Throws Error for fewer than two groups, a group of fewer than two
// specimens (naming it), groups of different widths, fewer than three
// landmarks, and what tangentCoordinates refuses (a grand mean of another
// width or without shape, a specimen that cannot be fitted).
GroupDisparities groupDisparities(GroupsRef groups, const RowRef& grandmean,
                                  DisparityMetric metric);

// The checks every comparison of the groups' disparities makes first: at
// least two groups, rows of one width of at least three landmarks, and at
// least leastSpecimens specimens in every group. what names the analysis in
// the messages. Throws Error naming what is wrong.
void checkComparedGroups(GroupsRef groups, int leastSpecimens, const char* what);

// The specimens of every group on the tangent plane at the grand mean, less
// their mean point (which leaves every distance as it is and keeps sums of
// squares small), with what every measure of disparity needs from them.
class FittedSpecimens {
 public:
  // groups and grandmean as for groupDisparities (checked by the caller);
  // throws what tangentCoordinates throws.
  FittedSpecimens(GroupsRef groups, const RowRef& grandmean, DisparityMetric metric);

  DisparityMetric metric() const { return metric_; }
  int specimens() const { return static_cast<int>(points_.rows()); }
  int landmarks() const { return static_cast<int>(points_.cols() / 2); }
  const std::vector<int>& sizes() const { return sizes_; }
  const std::vector<int>& offsets() const { return offsets_; }
  // N x 2k: specimen i's point less the mean point, in row i.
  const Matrix& points() const { return points_; }
  // The grand mean the specimens were fitted onto (centred, unit size), and
  // the mean point taken off every point.
  const RowVector& mu() const { return mu_; }
  const RowVector& centre() const { return centre_; }

  // |t_a - t_b|, from the table when there is one (which holds the same
  // expression's values, so the two routes agree to the last bit).
  double distance(int a, int b) const {
    return table_.size() > 0 ? table_(a, b) : (points_.row(a) - points_.row(b)).norm();
  }

  // The disparity of the specimens in rows (at least two), mean a 2k buffer.
  // The variances go in two passes (the mean first), the pairs in the order
  // in which a set grown one specimen at a time adds them.
  double disparity(std::span<const int> rows, RowVector& mean) const {
    return disparityOf(rows, mean, points_, [this](int a, int b) { return distance(a, b); });
  }
  // The same with the points of points (N x 2k) in place of the specimens'
  // own (the table unused).
  double disparity(std::span<const int> rows, RowVector& mean, const Matrix& points) const {
    return disparityOf(rows, mean, points,
                       [&points](int a, int b) { return (points.row(a) - points.row(b)).norm(); });
  }

  // The specimens of group g: its part of all (N specimen numbers, in the
  // groups' order).
  std::span<const int> group(std::size_t g, const std::vector<int>& all) const {
    return std::span<const int>(all).subspan(static_cast<std::size_t>(offsets_[g]),
                                             static_cast<std::size_t>(sizes_[g]));
  }

 private:
  template <class Distance>
  double disparityOf(std::span<const int> rows, RowVector& mean, const Matrix& points,
                     Distance distance) const {
    const auto m = static_cast<double>(rows.size());
    if (metric_ == DisparityMetric::MeanPairwiseDistance) {
      double sum = 0.0;
      for (std::size_t a = 1; a < rows.size(); ++a) {
        for (std::size_t b = 0; b < a; ++b) sum += distance(rows[a], rows[b]);
      }
      return sum / (m * (m - 1.0) / 2.0);
    }
    mean.setZero(points.cols());
    for (const int r : rows) mean += points.row(r);
    mean /= m;
    double squares = 0.0;
    for (const int r : rows) squares += (points.row(r) - mean).squaredNorm();
    return squares / (metric_ == DisparityMetric::ProcrustesVariance ? m : m - 1.0);
  }

  DisparityMetric metric_;
  RowVector mu_;
  RowVector centre_;
  Matrix points_;  // N x 2k
  std::vector<int> offsets_;
  std::vector<int> sizes_;
  Matrix table_;  // N x N distances, or empty
};

// The observed disparities of the fitted specimens: each group's, all of
// them pooled, and the partial disparities.
GroupDisparities observedDisparities(const FittedSpecimens& s);

// Every specimen's row, group after group, as the specimens are numbered
// (N x the groups' width).
Matrix allSpecimens(GroupsRef groups);

// The points of a set of specimens whose landmarks estimated at load are
// estimated again from the set's own complete specimens: the load's points,
// those of the specimens whose estimates changed fitted and projected afresh.
// fitted, all (allSpecimens of the same groups) and again must outlive it.
class RefittedPoints {
 public:
  RefittedPoints(const FittedSpecimens& fitted, const Matrix& all, const Reestimate& again)
      : fitted_(fitted), all_(all), again_(again) {}

  // The rows of points (N x 2k) of the specimens in members.
  void refit(std::span<const int> members, Matrix& points);

 private:
  const FittedSpecimens& fitted_;
  const Matrix& all_;
  const Reestimate& again_;
  std::vector<Eigen::Index> drawn_;
  std::vector<std::size_t> changed_;
  Matrix rows_, moved_, block_, projected_;
};

// order (n values) made 0..n-1 (shifted by first), then the first `steps`
// steps of the Fisher-Yates shuffle that Random::permutation takes, from the
// back: afterwards the last `steps` entries are a uniform random draw without
// replacement, in random order, and with steps = n - 1 the whole is a uniform
// permutation. each(i) is called after position i is settled.
template <class Each>
void shuffleFromBack(Random& random, std::vector<int>& order, int first, int steps, Each each) {
  const int n = static_cast<int>(order.size());
  std::iota(order.begin(), order.end(), first);
  for (int i = n - 1; i >= n - steps; --i) {
    if (i > 0) {
      std::swap(order[static_cast<std::size_t>(i)],
                order[static_cast<std::size_t>(random.index(i + 1))]);
    }
    each(i);
  }
}

// The pieces both comparisons' reports share. names: the groups' file names;
// a group without one is called "group N" (g is 0-based).
std::string comparedGroupName(const std::vector<std::string>& names, std::size_t g);
// The width of the reports' file column for the first count groups (at least
// 4, the heading's).
std::size_t groupNameWidth(const std::vector<std::string>& names, std::size_t count);
// What both reports say first: the title, the data, the grand mean
// (grandMeanUsed, as the shape PCA's report says it), the fit and the measure.
std::string disparityReportHead(const std::string& title, const std::vector<int>& sizes,
                                int landmarks, DisparityMetric metric,
                                const std::string& grandMeanUsed);

}  // namespace morvane

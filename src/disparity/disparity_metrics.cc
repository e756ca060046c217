// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/disparity_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "disparity/hull_volume.h"
#include "disparity/principal_components.h"
#include "platform/dense.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The sum of squared distances of the points to their centroid, the centroid
// first (two passes), the rows in order: the loop the comparison of groups
// runs (FittedSpecimens), so that both give the same definition.
double squaresAboutCentroid(const MatrixRef& points) {
  // Callers check for at least two rows first, so the division below is never by zero.
  RowVector mean = RowVector::Zero(points.cols());
  for (Eigen::Index r = 0; r < points.rows(); ++r) mean += points.row(r);
  mean /= static_cast<double>(points.rows());
  double squares = 0.0;
  // The second pass subtracts the finished mean from each row: for one-axis points 0 and 2 the
  // mean is 1 and the squares sum to 1 + 1 = 2.
  for (Eigen::Index r = 0; r < points.rows(); ++r) squares += (points.row(r) - mean).squaredNorm();
  return squares;
}

// The same row-by-row accumulation as the first pass of squaresAboutCentroid. Every shown caller
// has checked for at least one row, so the division is never by zero.
RowVector centroid(const MatrixRef& points) {
  RowVector mean = RowVector::Zero(points.cols());
  for (Eigen::Index r = 0; r < points.rows(); ++r) mean += points.row(r);
  mean /= static_cast<double>(points.rows());
  return mean;
}

// Callers compare squared distances directly and take the square root only where a length enters a
// sum.
double squaredDistance(const MatrixRef& points, Eigen::Index a, Eigen::Index b) {
  return (points.row(a) - points.row(b)).squaredNorm();
}

// Only the position metrics call this. The other metrics never read the grand mean, so they accept
// a row of any width.
void checkGrandMean(const MatrixRef& points, const RowRef& grandMean, const char* what) {
  if (grandMean.size() != points.cols()) {
    throw Error(sprintf("The %s needs the grand mean's point in the group's space, %i numbers; "
                        "it has %i",
                        {what, points.cols(), grandMean.size()}));
  }
}

// The log of the volume of the unit ball in q dimensions,
// pi^(q/2) / Gamma(q/2 + 1), by V_q = V_(q-2) 2 pi / q from V_0 = 1, V_1 = 2.
double logUnitBallVolume(Eigen::Index q) {
  // Trace for q = 3: start at log 2 for V_1, then d = 3 adds log(2 pi / 3), giving V_3 = 4 pi / 3.
  // For q = 2 the start is 0 and d = 2 adds log pi. For q = 1 the loop starts at 3 > 1 and adds
  // nothing.
  double log = (q % 2 == 0) ? 0.0 : std::log(2.0);
  for (Eigen::Index d = (q % 2 == 0) ? 2 : 3; d <= q; d += 2) {
    log += std::log(2.0 * std::numbers::pi / static_cast<double>(d));
  }
  return log;
}

// These wrappers give the one-argument metrics the table's two-argument signature and discard the
// grand mean.
double sumOfVariancesOf(const MatrixRef& p, const RowRef&) { return sumOfVariances(p); }
double procrustesVarianceOf(const MatrixRef& p, const RowRef&) { return procrustesVariance(p); }
double sumOfRangesOf(const MatrixRef& p, const RowRef&) { return sumOfRanges(p); }
double productOfRangesOf(const MatrixRef& p, const RowRef&) { return productOfRanges(p); }
double ellipsoidVolumeOf(const MatrixRef& p, const RowRef&) { return ellipsoidVolume(p); }
double hullVolumeOf(const MatrixRef& p, const RowRef&) { return hullVolume(p); }
double maxCentroidDistanceOf(const MatrixRef& p, const RowRef&) { return maxCentroidDistance(p); }
double meanPairwiseDistanceOf(const MatrixRef& p, const RowRef&) { return meanPairwiseDistance(p); }
double meanNearestNeighbourDistanceOf(const MatrixRef& p, const RowRef&) {
  return meanNearestNeighbourDistance(p);
}
double spanningTreeLengthOf(const MatrixRef& p, const RowRef&) { return spanningTreeLength(p); }

// findDisparityMetric scans the entries in this order, and its error message lists the names in
// this order too. The last two entries point straight at displacement and
// meanDistanceFromGrandMean, which already take the grand mean.
constexpr DisparityMetricEntry kTable[] = {
    {"sum-of-variances", "sum of variances", MetricFamily::Size,
     "The sum of variances is the trace of the group's covariance matrix (divided by n - 1), "
     "the summed squared distances of its specimens to their centroid over n - 1.",
     sumOfVariancesOf},
    {"procrustes-variance", "Procrustes variance", MetricFamily::Size,
     "The Procrustes variance is the summed squared distances of the group's specimens to "
     "their centroid, divided by their number n.",
     procrustesVarianceOf},
    {"sum-of-ranges", "sum of ranges", MetricFamily::Size,
     "The sum of ranges adds up, over the axes, the largest less the smallest coordinate of "
     "the group's specimens.",
     sumOfRangesOf},
    {"product-of-ranges", "product of ranges", MetricFamily::Size,
     "The product of ranges is the q-th root of the product, over the q axes, of the largest "
     "less the smallest coordinate of the group's specimens.",
     productOfRangesOf},
    {"ellipsoid-volume", "ellipsoid volume", MetricFamily::Size,
     "The ellipsoid volume is pi^(q/2) / Gamma(q/2 + 1) times the product of the square roots "
     "of the q eigenvalues of the group's covariance matrix (divided by n - 1): the volume of "
     "the ellipsoid whose semi-axes are the standard deviations along its principal axes.",
     ellipsoidVolumeOf},
    {"hull-volume", "convex hull volume", MetricFamily::Size,
     "The convex hull volume is the q-dimensional volume of the smallest convex set holding "
     "every specimen of the group.",
     hullVolumeOf},
    {"max-centroid-distance", "largest distance from the centroid", MetricFamily::Size,
     "The largest distance from the centroid is the Euclidean distance of the group's "
     "farthest specimen from the group's centroid.",
     maxCentroidDistanceOf},
    {"mean-pairwise-distance", "mean pairwise distance", MetricFamily::Density,
     "The mean pairwise distance is the mean Euclidean distance over the n (n - 1) / 2 pairs "
     "of the group's specimens.",
     meanPairwiseDistanceOf},
    {"mean-nearest-neighbour-distance", "mean nearest-neighbour distance", MetricFamily::Density,
     "The mean nearest-neighbour distance is the mean, over the group's specimens, of the "
     "Euclidean distance of each to the nearest other specimen.",
     meanNearestNeighbourDistanceOf},
    {"spanning-tree-length", "minimum spanning tree length", MetricFamily::Density,
     "The minimum spanning tree length is the total Euclidean length of the shortest tree "
     "joining all the group's specimens.",
     spanningTreeLengthOf},
    {"displacement", "displacement", MetricFamily::Position,
     "The displacement is the Euclidean distance of the group's centroid from the grand mean.",
     displacement},
    {"mean-distance-from-grand-mean", "mean distance from the grand mean", MetricFamily::Position,
     "The mean distance from the grand mean is the mean Euclidean distance of the group's "
     "specimens from the grand mean.",
     meanDistanceFromGrandMean},
};

}  // namespace

std::string metricFamilyName(MetricFamily family) {
  switch (family) {
    case MetricFamily::Size: return "size";
    case MetricFamily::Density: return "density";
    case MetricFamily::Position: return "position";
  }
  // Reached only by a value that is none of the three enumerators, for instance an integer cast to
  // MetricFamily.
  return {};
}

// The span views a static array, so entries and references taken from it stay valid for the whole
// run.
std::span<const DisparityMetricEntry> disparityMetricTable() { return kTable; }

const DisparityMetricEntry& findDisparityMetric(std::string_view name) {
  for (const DisparityMetricEntry& e : kTable) {
    // The comparison is exact and case-sensitive, with no trimming: "Displacement" or "
    // displacement" is not found.
    if (name == e.scriptName) return e;
  }
  std::string names;
  for (const DisparityMetricEntry& e : kTable) {
    // The separator goes before every name but the first, giving "sum-of-variances,
    // procrustes-variance, ...".
    if (!names.empty()) names += ", ";
    names += e.scriptName;
  }
  throw Error("There is no disparity metric called \"" + std::string(name) +
              "\"; the metrics are " + names);
}

void checkMetricPoints(const MatrixRef& points, int least, const char* what) {
  // The axis check runs first, so a group with no columns reports missing axes even when it also
  // has too few rows.
  if (points.cols() < 1) throw Error(sprintf("The %s needs at least one axis", {what}));
  if (points.rows() < least) {
    throw Error(sprintf("The %s needs at least %s in a group; this one has %i",
                        {what, least == 1 ? "one specimen" : "two specimens", points.rows()}));
  }
}

void checkSpanningPoints(const MatrixRef& points, const char* what) {
  checkMetricPoints(points, 1, what);
  const Eigen::Index q = points.cols();
  // For q = 3 a group needs 4 specimens, because 3 points span at most a plane.
  if (points.rows() < q + 1) {
    throw Error(sprintf("The %s in %i axes needs at least %i specimens in a group (n specimens "
                        "span at most n - 1 axes); this one has %i",
                        {what, q, q + 1, points.rows()}));
  }
}

double sumOfVariances(const MatrixRef& points) {
  checkMetricPoints(points, 2, "sum of variances");
  // Divisor n - 1: one-axis points 0 and 2 give squares 2 and a result of 2 / 1 = 2.
  return squaresAboutCentroid(points) / static_cast<double>(points.rows() - 1);
}

double procrustesVariance(const MatrixRef& points) {
  checkMetricPoints(points, 2, "Procrustes variance");
  // Divisor n: the same points 0 and 2 give 2 / 2 = 1.
  return squaresAboutCentroid(points) / static_cast<double>(points.rows());
}

double sumOfRanges(const MatrixRef& points) {
  checkMetricPoints(points, 1, "sum of ranges");
  // Each axis's maximum minus its minimum, summed. A single specimen gives 0.
  return (points.colwise().maxCoeff() - points.colwise().minCoeff()).sum();
}

double productOfRanges(const MatrixRef& points) {
  checkMetricPoints(points, 1, "product of ranges");
  // The mean of the logs: no product of many small ranges underflows. A zero
  // range gives -inf, and the result 0.
  const RowVector ranges = points.colwise().maxCoeff() - points.colwise().minCoeff();
  // This is the geometric mean of the ranges: ranges 2 and 8 give logs summing to log 16, halved
  // to log 4, so the result is 4.
  return std::exp(ranges.array().log().sum() / static_cast<double>(points.cols()));
}

double ellipsoidVolume(const MatrixRef& points) {
  const char* what = "ellipsoid volume";
  checkSpanningPoints(points, what);
  // The code reads lambda(0) as the smallest eigenvalue and the last entry as the largest, so it
  // relies on symmetricEigenvalues returning them in ascending order.
  const ColVector lambda = symmetricEigenvalues(covarianceAbout(points, centroid(points)));
  // A variance below kRelativeVariance of the largest is rounding: the points
  // lie in fewer dimensions.
  const double largest = lambda(lambda.size() - 1);
  // The comparisons are negated so that a NaN largest or smallest eigenvalue also fails and throws
  // instead of passing through.
  if (!(largest > 0.0) || !(lambda(0) > kRelativeVariance * largest)) {
    throw Error(sprintf("The %s is zero: the specimens lie in fewer than %i dimensions (the "
                        "smallest variance along a principal axis is %.3g of the largest)",
                        {what, points.cols(), largest > 0.0 ? lambda(0) / largest : 0.0}));
  }
  // Half the summed logs is the log of the product of square roots. For q = 2 with eigenvalues 1
  // and 4 this gives pi times 2 = 2 pi, the area of an ellipse with semi-axes 1 and 2.
  return std::exp(logUnitBallVolume(points.cols()) + 0.5 * lambda.array().log().sum());
}

double maxCentroidDistance(const MatrixRef& points) {
  checkMetricPoints(points, 1, "largest distance from the centroid");
  const RowVector m = centroid(points);
  // Squared norms are never negative, so starting at 0 is sound. One square root at the end
  // suffices, and a single specimen gives 0.
  double most = 0.0;
  for (Eigen::Index r = 0; r < points.rows(); ++r) {
    most = std::max(most, (points.row(r) - m).squaredNorm());
  }
  return std::sqrt(most);
}

double meanPairwiseDistance(const MatrixRef& points) {
  checkMetricPoints(points, 2, "mean pairwise distance");
  const auto n = static_cast<double>(points.rows());
  // The pairs in the order the comparison of groups adds them.
  double sum = 0.0;
  // With b < a, each unordered pair is visited once. For n = 3 the pairs are (1,0), (2,0), (2,1),
  // and the divisor is 3 * 2 / 2 = 3.
  for (Eigen::Index a = 1; a < points.rows(); ++a) {
    for (Eigen::Index b = 0; b < a; ++b) sum += std::sqrt(squaredDistance(points, a, b));
  }
  return sum / (n * (n - 1.0) / 2.0);
}

double meanNearestNeighbourDistance(const MatrixRef& points) {
  checkMetricPoints(points, 2, "mean nearest-neighbour distance");
  // Every pair once, against both its points' nearest so far; squared
  // distances compare as the distances do.
  const Eigen::Index n = points.rows();
  // Entries start at infinity. Because n >= 2, every specimen appears in at least one pair, so
  // none stays infinite.
  std::vector<double> nearest(static_cast<std::size_t>(n), std::numeric_limits<double>::infinity());
  for (Eigen::Index a = 1; a < n; ++a) {
    for (Eigen::Index b = 0; b < a; ++b) {
      const double d = squaredDistance(points, a, b);
      auto& na = nearest[static_cast<std::size_t>(a)];
      auto& nb = nearest[static_cast<std::size_t>(b)];
      na = std::min(na, d);
      nb = std::min(nb, d);
    }
  }
  double sum = 0.0;
  // The square root is taken once per specimen, after its minimum is known.
  for (const double d : nearest) sum += std::sqrt(d);
  return sum / static_cast<double>(n);
}

double spanningTreeLength(const MatrixRef& points) {
  checkMetricPoints(points, 1, "minimum spanning tree length");
  // Prim's algorithm on the complete graph, O(n^2 q): the tree grows from
  // specimen 0, each step by the specimen nearest to it. outside holds the
  // specimens not yet joined, reach[k] the squared distance of outside[k] to
  // the tree; a joined specimen leaves both (the last entry takes its place).
  const auto n = static_cast<std::size_t>(points.rows());
  // The check guarantees n >= 1, so n - 1 cannot wrap around. With one specimen, outside is empty
  // and the length is 0.
  std::vector<Eigen::Index> outside(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) outside[k] = static_cast<Eigen::Index>(k + 1);
  std::vector<double> reach(n - 1, std::numeric_limits<double>::infinity());
  double length = 0.0;
  Eigen::Index joined = 0;
  while (!outside.empty()) {
    // The first candidate is taken unless a nearer one is found, so that a
    // distance that is not a number cannot leave none taken.
    std::size_t nearest = 0;
    for (std::size_t k = 0; k < outside.size(); ++k) {
      // Only the distance to the newly joined specimen can lower reach, so reach[k] stays the
      // smallest distance from outside[k] to any tree member.
      reach[k] = std::min(reach[k], squaredDistance(points, joined, outside[k]));
      if (reach[k] < reach[nearest]) nearest = k;
    }
    // Trace on one-axis points 0, 1, 3: reach starts as [1, 9], so 1 joins and length is 1. Then
    // reach for 3 becomes min(9, 4) = 4, and the length ends at 1 + 2 = 3.
    length += std::sqrt(reach[nearest]);
    joined = outside[nearest];
    // Moving the last entry into the vacated slot keeps outside and reach aligned index by index.
    // Their order changes, which the search does not depend on.
    outside[nearest] = outside.back();
    reach[nearest] = reach.back();
    outside.pop_back();
    reach.pop_back();
  }
  return length;
}

double displacement(const MatrixRef& points, const RowRef& grandMean) {
  checkMetricPoints(points, 1, "displacement");
  checkGrandMean(points, grandMean, "displacement");
  // The norm of the centroid minus the grand mean.
  return (centroid(points) - grandMean).norm();
}

double meanDistanceFromGrandMean(const MatrixRef& points, const RowRef& grandMean) {
  const char* what = "mean distance from the grand mean";
  checkMetricPoints(points, 1, what);
  checkGrandMean(points, grandMean, what);
  double sum = 0.0;
  // This averages the distances rather than measuring the distance of the average. One-axis points
  // -1 and 1 with grand mean 0 give 1 here but a displacement of 0.
  for (Eigen::Index r = 0; r < points.rows(); ++r) sum += (points.row(r) - grandMean).norm();
  return sum / static_cast<double>(points.rows());
}

}  // namespace morvane

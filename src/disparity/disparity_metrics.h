// SPDX-License-Identifier: GPL-3.0-or-later
// The table of disparity metrics: each a number computed from the points of
// one group in a space of q axes (the tangent coordinates, or the first q
// principal components of them: disparity/metric_space.h), looked up by its
// one-word script name.
//
// Every metric takes
//   points     n x q, one specimen a row (n >= 1, q >= 1)
//   grandMean  1 x q, the grand mean's point in the same space (only the
//              position metrics read it; the others take any row, even an
//              empty one)
// and returns one number. With m = (1/n) sum_i x_i the group's centroid and
// S = (1/(n - 1)) sum_i (x_i - m)'(x_i - m) its covariance matrix (q x q):
//
//   size
//     sum-of-variances       trace S = (1/(n - 1)) sum_i |x_i - m|^2
//     procrustes-variance    (1/n) sum_i |x_i - m|^2 (as the comparison of
//                            groups defines it: disparity/group_disparity.h)
//     sum-of-ranges          sum over the axes of (max - min)
//     product-of-ranges      (prod over the axes of (max - min))^(1/q)
//     ellipsoid-volume       pi^(q/2) / Gamma(q/2 + 1) prod_i sqrt(lambda_i),
//                            lambda_i the eigenvalues of S: the volume of
//                            the ellipsoid whose semi-axes are the standard
//                            deviations along S's principal axes
//     hull-volume            the q-dimensional volume of the convex hull
//     max-centroid-distance  max_i |x_i - m|
//   density
//     mean-pairwise-distance         (2 / (n (n - 1))) sum_{i<j} |x_i - x_j|
//     mean-nearest-neighbour-distance  (1/n) sum_i min_{j != i} |x_i - x_j|
//     spanning-tree-length           the total length of the Euclidean
//                                    minimum spanning tree of the points
//   position
//     displacement                   |m - g|, g the grand mean
//     mean-distance-from-grand-mean  (1/n) sum_i |x_i - g|
//
// Distances are Euclidean; with tangent coordinates they are Procrustes
// distances of tangent space. A specimen drawn twice (as a bootstrap draws)
// is two points at distance exactly 0.
//
// The metrics throw Error (each message names the metric) for fewer
// specimens than the metric needs (two for the variances and the distances
// between specimens; q + 1 for the ellipsoid and the hull, which n points
// span in at most n - 1 axes), for an ellipsoid or hull whose points lie in
// fewer than q dimensions (saying how), for a hull of more axes than
// kMostHullAxes, and for a grand mean whose width is not q. One specimen is
// enough for the ranges, the centroid distance and the position metrics.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace morvane {

// What a metric measures of a group: how much of the space it fills, how
// closely its specimens pack, or where it sits relative to the grand mean.
enum class MetricFamily { Size, Density, Position };

// The family's name as the reports write it ("size", "density", "position").
std::string metricFamilyName(MetricFamily family);

// One row of the table. compute(points, grandMean) as said above.
struct DisparityMetricEntry {
  const char* scriptName;   // one word: "sum-of-variances"
  const char* displayName;  // for reports: "sum of variances"
  MetricFamily family;
  const char* formula;  // one sentence for a report's header
  double (*compute)(const MatrixRef& points, const RowRef& grandMean);
};

// Every metric, size first, then density, then position, in the order above.
std::span<const DisparityMetricEntry> disparityMetricTable();

// The entry with script name `name`. Throws Error for any other name, listing
// the names there are.
const DisparityMetricEntry& findDisparityMetric(std::string_view name);

// The hull volume refuses more axes than this: the number of a hull's facets
// grows so fast with the dimension that beyond it the computation runs for
// minutes and fills memory. (qhull on 1000 normal points: 17,000 facets in 6
// axes, 0.1 s; 92,000 in 7, 1.8 s; 500,000 in 8, 15 s; the more points, the
// worse.)
inline constexpr int kMostHullAxes = 6;

// The checks the metrics share; what is the metric's display name. Throws
// Error for points of no axis or fewer than least (1 or 2) rows, and
// (checkSpanningPoints) fewer than q + 1 rows.
void checkMetricPoints(const MatrixRef& points, int least, const char* what);
void checkSpanningPoints(const MatrixRef& points, const char* what);

// The metrics themselves, as the table holds them (points and grandMean as
// above; the functions without grandMean ignore it in the table).
double sumOfVariances(const MatrixRef& points);
double procrustesVariance(const MatrixRef& points);
double sumOfRanges(const MatrixRef& points);
double productOfRanges(const MatrixRef& points);
double ellipsoidVolume(const MatrixRef& points);
double maxCentroidDistance(const MatrixRef& points);
double meanPairwiseDistance(const MatrixRef& points);
double meanNearestNeighbourDistance(const MatrixRef& points);
double spanningTreeLength(const MatrixRef& points);
double displacement(const MatrixRef& points, const RowRef& grandMean);
double meanDistanceFromGrandMean(const MatrixRef& points, const RowRef& grandMean);
// hullVolume: disparity/hull_volume.h.

}  // namespace morvane

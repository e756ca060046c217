// SPDX-License-Identifier: GPL-3.0-or-later
// The space the disparity metrics (disparity/disparity_metrics.h) measure
// the groups in: the tangent coordinates of all specimens pooled, or the
// first q principal components of them, q given as a number or as the
// smallest number of components whose variances reach a share of the total.
//
// The principal components are those of the pooled specimens
// (disparity/principal_components.h), as the principal components of shape
// compute them from the same tangent coordinates: the scores are the
// specimens' points less the pooled mean, on the unit loadings. Distances
// between specimens in all components are their distances in tangent space;
// in the first q, those of the points projected onto these q directions.
#pragma once

#include "disparity/tangent_coordinates.h"
#include "platform/types.h"

namespace morvane {

// Which space: the tangent coordinates as they are (q = their width), the
// first `components` principal components, or the fewest components whose
// variances add up to at least `share` of the total variance.
struct MetricSpaceChoice {
  enum class Kind { Tangent, Components, VarianceShare };
  Kind kind = Kind::Tangent;
  int components = 0;  // Components: q >= 1
  double share = 0;    // VarianceShare: in (0, 1]
};

struct MetricSpace {
  Matrix points;        // N x q: every specimen, in the order given
  RowVector grandMean;  // 1 x q: the grand mean's point in the space
  int q = 0;            // the axes used
  double share = 1;     // the share of the total variance the q axes hold
                        // (1 for the tangent coordinates)
};

// tangent: N x p, the pooled specimens' points (N >= 2 for components);
// grandMean: 1 x p, the grand mean's point among them; cap: at most this many
// components have variance (the directions the points can span). With
// components the grand mean's point is its scores (its point less the pooled
// mean, on the loadings). The share chosen is reached when the cumulated
// variances fall short of it by at most 1e-12 of the total, so that a share
// of 1 takes every component with variance. Throws Error for a grand mean of
// another width, components for fewer than two specimens or with no
// variance, a q below 1 or beyond the components with variance (saying how
// many there are), a share outside (0, 1], and when the components cannot be
// computed.
MetricSpace metricSpace(const Matrix& tangent, const RowRef& grandMean, Eigen::Index cap,
                        const MetricSpaceChoice& choice);

// The same on the tangent coordinates of landmark data (k landmarks, 2k
// numbers a point): the grand mean's point is the point of tangency mu, and
// at most min(N - 1, 2k - 4) components have variance (the translations, the
// turn and the size carry none), as for the principal components of shape.
MetricSpace metricSpace(const TangentCoordinates& t, const MetricSpaceChoice& choice);

}  // namespace morvane

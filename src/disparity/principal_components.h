// SPDX-License-Identifier: GPL-3.0-or-later
// The principal components of a set of points (the tangent coordinates of the
// specimens, one a row): what the principal components of shape
// (morphospace/shape_pca.h) and the disparity metrics' space of components
// (disparity/metric_space.h) both take, computed once here.
#pragma once

#include "platform/types.h"

namespace morvane {

// A variance along a principal axis below this fraction of the largest is
// rounding, not spread.
inline constexpr double kRelativeVariance = 1e-12;

struct PrincipalComponents {
  RowVector centre;       // p: the mean of the points
  Matrix loadings;        // p x m, unit columns: the components, largest first
  RowVector eigenvalues;  // m variances along them (divided by n - 1)
  double total = 0;       // the sum of the variances of all p columns (the trace)
  Matrix scores;          // n x m: the points less centre, on the components
};

// The covariance matrix (p x p, divided by n - 1) of the rows of x (n x p,
// n >= 2) about c (1 x p, their mean), summed a block of rows at a time.
Eigen::MatrixXd covarianceAbout(const MatrixRef& x, const RowRef& c);

// points: n x p, n >= 2. The components kept are those with non-zero variance,
// at most cap (at most n - 1 and p; with tangent coordinates of k landmarks
// also 2k - 4); each is turned so that its loading of largest magnitude is
// positive (the first such, on a tie). A variance counts as non-zero above
// 1e-12 times the largest one (and above 1e-28, what rounding leaves of
// unit-size shapes that are all alike). Throws Error (eigSymmetric's) when the
// eigen-decomposition fails; the callers say what could not be computed.
PrincipalComponents principalComponents(const Matrix& points, Eigen::Index cap);

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric services with the runtime's conventions, on Eigen.
//
// Statistics work per column on a matrix of several rows and over all elements
// of a single row or column, as the runtime does.
#pragma once

#include <vector>

#include "platform/types.h"

namespace morvane {

// Column means of x (1 x columns); for a single row, the mean of its elements
// (1 x 1). An empty matrix throws Error.
RowVector mean(const MatrixRef& x);

// Standard deviation with divisor n - 1 (0 for a single value), per column or
// over a vector as mean() does. An empty matrix throws Error.
RowVector stdev(const MatrixRef& x);

// Covariance of the columns of x (columns x columns), divided by rows - 1, or by
// rows when byRows is true. A single row gives zeros with the n - 1 divisor.
// A matrix with no rows throws Error.
Matrix cov(const MatrixRef& x, bool byRows = false);

// Sum of the diagonal of a square matrix (throws Error for a non-square one).
double trace(const MatrixRef& x);

// The matrices stacked on top of each other, in order. Throws Error when their
// widths differ (callers that can name the groups check first).
Matrix stackRows(const std::vector<Matrix>& parts);

// Each column sorted ascending on its own (values only). NaN sort last. A
// single row is a matrix of one-element columns and comes back unchanged; sort
// a vector with sortAscending.
Matrix sortColumns(const MatrixRef& x);
// Ascending copy of a vector.
ColVector sortAscending(const ColRef& v);

// Least-squares straight line of y on x: {slope, intercept}. x and y have the
// same length. Fewer than two distinct x values throws Error.
struct Line {
  double slope;
  double intercept;
};
Line polyfit1(const ColRef& x, const ColRef& y);

}  // namespace morvane

// Configuration primitives: centroids, centroid sizes, centring, coordinate
// arrays, regression on log size and ordering by size.
//
// Rows are specimens of width w: x1 y1 ... xk yk and one trailing number. Every
// function here counts floor(w / 2) landmarks, so with the usual odd width the
// trailing number is never read as a coordinate and with an even width every
// column is a coordinate.
#pragma once

#include <Eigen/Core>

#include "platform/types.h"

namespace morvane {

// Centroid of one specimen row x (1 x w): {mean x, mean y} over floor(w / 2)
// landmarks. A row with no landmark (w < 2) gives NaN in both.
Eigen::RowVector2d centpos(const RowRef& x);

// Centroid size of every row of x (n x w): the square root of the summed
// squared distances of the landmarks from the row's centroid (not divided by
// the number of landmarks). Returns an n x 1 column.
ColVector centsize(const MatrixRef& x);

// Every row of x (m x n, n = 2k + 1) centred and scaled to unit centroid size;
// the trailing number (column n) passes through bit for bit. A row whose
// landmarks all coincide gives NaN coordinates (0 / 0).
Matrix centerref(const MatrixRef& x);

// One specimen row (width n) as a 2 x floor(n / 2) array: row 0 the x
// coordinates, row 1 the y coordinates, landmarks in order.
Eigen::Matrix<double, 2, Eigen::Dynamic> vertxy(const RowRef& x);

// For each of the first m - 1 columns of x (r x m), the least-squares line of
// that column on log(x(:, m)): row i = {slope, intercept}. Returns (m-1) x 2.
// Throws Error when fewer than two distinct log sizes leave no line to fit.
Matrix growveceq(const MatrixRef& x);

// The rows of x ordered by ascending value in the last column; rows with
// equal values keep their order.
Matrix sortsize(const MatrixRef& x);

// Row kernels shared by the geometry functions: they work on one contiguous
// row of k landmarks (x1 y1 ... xk yk) and allocate nothing, so the consensus
// iteration can call them inside its passes. Not for use outside geometry/.
namespace detail {

// Centroid of the k landmarks at row[0 .. 2k-1]: x and y sums in landmark
// order, each divided by k. k = 0 gives NaN in both.
void centposRow(const double* row, Eigen::Index k, double& cx, double& cy);

// Centroid size of the k landmarks at row[0 .. 2k-1]: the squared distances
// from centposRow's centroid summed in landmark order, then the square root.
double centsizeRow(const double* row, Eigen::Index k);

// The landmark count k of specimens x that a fit, a consensus or a distance
// works on. what names the computation in the messages. Throws Error for no
// rows or an even width (no room for the trailing number).
Eigen::Index checkedLandmarks(const MatrixRef& x, const char* what);

// Throws Error when the reference holds fewer than 2k numbers.
void checkReference(const RowRef& xref, Eigen::Index k, const char* what);

}  // namespace detail

}  // namespace morvane

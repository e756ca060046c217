// SPDX-License-Identifier: GPL-3.0-or-later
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

// Specimen rows of coordinates only (m x 2k: x1 y1 ... xk yk) as the data
// files hold them: m x (2k + 1), the centroid size of each row appended.
Matrix withCentroidSizes(const MatrixRef& coordinates);

// Every row of x (m x n, n = 2k + 1) centred and scaled to unit centroid size;
// the trailing number (column n) passes through bit for bit. A row whose
// landmarks all coincide gives NaN coordinates (0 / 0). With an even n only
// the first floor((n - 1) / 2) landmarks are centred; the last stays 0. No
// rows give no rows; rows without columns throw Error.
Matrix centerref(const MatrixRef& x);

// One specimen row (width n) as a 2 x floor(n / 2) array: row 0 the x
// coordinates, row 1 the y coordinates, landmarks in order.
Eigen::Matrix<double, 2, Eigen::Dynamic> vertxy(const RowRef& x);

// For each of the first m - 1 columns of x (r x m), the least-squares line of
// that column on log(x(:, m)): row i = {slope, intercept}. Returns (m-1) x 2.
// Throws Error when fewer than two distinct log sizes leave no line to fit, or
// when x has no columns.
Matrix growveceq(const MatrixRef& x);

// The rows of x ordered by ascending value in the last column; rows with
// equal values keep their order (and a NaN value stops where it is). Rows
// without columns throw Error.
Matrix sortsize(const MatrixRef& x);

}  // namespace morvane

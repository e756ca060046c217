// SPDX-License-Identifier: GPL-3.0-or-later
// Shared numeric types.
//
// A specimen is a row: x1 y1 x2 y2 ... xk yk s (k landmarks, then one trailing
// number, the centroid size in loaded data or the marker 999 in a consensus).
// A group is a matrix of such rows, as the data files hold them. Matrices are
// row-major so that one specimen is contiguous in memory.
#pragma once

#include <Eigen/Core>

namespace morvane {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using RowVector = Eigen::Matrix<double, 1, Eigen::Dynamic>;
using ColVector = Eigen::Matrix<double, Eigen::Dynamic, 1>;

// Read-only views that bind to a matrix, a block of one, or a single row of a
// row-major matrix without copying.
using MatrixRef = Eigen::Ref<const Matrix>;
using RowRef = Eigen::Ref<const RowVector>;
using ColRef = Eigen::Ref<const ColVector>;

}  // namespace morvane

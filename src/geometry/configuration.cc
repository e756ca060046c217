// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/configuration.h"

#include <cmath>
#include <string>

#include "geometry/row_kernels.h"
#include "platform/error.h"
#include "platform/numeric.h"

namespace morvane {

namespace detail {

Eigen::Index checkedLandmarks(const MatrixRef& x, const char* what) {
  if (x.rows() == 0) {
    throw Error(std::string(what) + " needs at least one specimen, got none");
  }
  if (x.cols() % 2 == 0) {
    throw Error(std::string(what) +
                " needs specimen rows of 2k + 1 numbers (k landmarks, then the centroid size), "
                "got rows of " +
                std::to_string(x.cols()) + " numbers");
  }
  return x.cols() / 2;
}

void checkReference(const RowRef& xref, Eigen::Index k, const char* what) {
  if (xref.size() < 2 * k) {
    throw Error(std::string(what) + " needs a reference of at least " + std::to_string(2 * k) +
                " numbers (" + std::to_string(k) + " landmarks), got " +
                std::to_string(xref.size()));
  }
}

}  // namespace detail

namespace {

// Landmarks counted from a width: floor(w / 2).
Eigen::Index landmarksOf(Eigen::Index width) { return width / 2; }

}  // namespace

Eigen::RowVector2d centpos(const RowRef& x) {
  double cx = 0.0;
  double cy = 0.0;
  detail::centposRow(x.data(), landmarksOf(x.size()), cx, cy);
  return {cx, cy};
}

ColVector centsize(const MatrixRef& x) {
  const Eigen::Index k = landmarksOf(x.cols());
  ColVector s(x.rows());
  for (Eigen::Index i = 0; i < x.rows(); ++i) s(i) = detail::centsizeRow(x.row(i).data(), k);
  return s;
}

Matrix withCentroidSizes(const MatrixRef& coordinates) {
  const Eigen::Index w = coordinates.cols();
  Matrix table(coordinates.rows(), w + 1);
  table.leftCols(w) = coordinates;
  table.col(w) = centsize(coordinates);
  return table;
}

Matrix centerref(const MatrixRef& x) {
  const Eigen::Index m = x.rows();
  const Eigen::Index n = x.cols();
  if (n == 0 && m > 0) {
    throw Error("cannot centre specimens that have no columns");
  }
  Matrix result = Matrix::Zero(m, n);
  // The centring loop runs to floor((n - 1) / 2): with an odd width that is
  // every landmark; with an even width the last landmark stays 0.
  const Eigen::Index centred = (n - 1) / 2;
  const Eigen::Index k = landmarksOf(n);
  for (Eigen::Index i = 0; i < m; ++i) {
    const double* in = x.row(i).data();
    double* out = result.row(i).data();
    double cx = 0.0;
    double cy = 0.0;
    detail::centposRow(in, k, cx, cy);
    for (Eigen::Index j = 0; j < centred; ++j) {
      out[2 * j] = in[2 * j] - cx;
      out[2 * j + 1] = in[2 * j + 1] - cy;
    }
    // The whole row is divided while its last column is still 0, so that
    // column stays 0 (or NaN for a row of coincident landmarks) until the
    // trailing number is copied over it below.
    const double size = detail::centsizeRow(out, k);
    for (Eigen::Index j = 0; j < n; ++j) out[j] /= size;
    out[n - 1] = in[n - 1];
  }
  return result;
}

Eigen::Matrix<double, 2, Eigen::Dynamic> vertxy(const RowRef& x) {
  const Eigen::Index k = landmarksOf(x.size());
  Eigen::Matrix<double, 2, Eigen::Dynamic> y(2, k);
  for (Eigen::Index i = 0; i < k; ++i) {
    y(0, i) = x(2 * i);
    y(1, i) = x(2 * i + 1);
  }
  return y;
}

Matrix growveceq(const MatrixRef& x) {
  const Eigen::Index m = x.cols();
  if (m == 0) {
    throw Error("cannot regress on log size: the data have no size column");
  }
  const ColVector logSize = x.col(m - 1).array().log();
  Matrix result(m - 1, 2);
  for (Eigen::Index i = 0; i < m - 1; ++i) {
    const ColVector column = x.col(i);
    const Line line = polyfit1(logSize, column);
    result(i, 0) = line.slope;
    result(i, 1) = line.intercept;
  }
  return result;
}

Matrix sortsize(const MatrixRef& x) {
  const Eigen::Index m = x.rows();
  const Eigen::Index n = x.cols();
  if (n == 0 && m > 0) {
    throw Error("cannot order specimens by size: the data have no size column");
  }
  Matrix y = x;
  // Exchange sort on the last column. The comparison is strict, so rows with
  // equal sizes keep their order (and a NaN size never moves past another).
  for (Eigen::Index i = 0; i + 1 < m; ++i) {
    for (Eigen::Index j = 1; j < m - i; ++j) {
      if (y(j, n - 1) < y(j - 1, n - 1)) y.row(j).swap(y.row(j - 1));
    }
  }
  return y;
}

}  // namespace morvane

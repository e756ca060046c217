// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/distance.h"

#include <cmath>
#include <string>

#include "geometry/consensus.h"
#include "geometry/superimposition.h"
#include "platform/error.h"

namespace morvane {

namespace {

// The distance of fitted row i of y to xref as passed: the square root of the
// summed squared differences over the 2k coordinates, summed in column order.
double rowDistance(const Matrix& y, Eigen::Index i, const RowRef& xref) {
  const double* ref = xref.data();
  const double* row = y.row(i).data();
  double sum = 0.0;
  for (Eigen::Index j = 0; j + 1 < y.cols(); ++j) {
    const double d = row[j] - ref[j];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Distance table of the fitted rows y against xref, with the specimen's own
// trailing number from x.
Matrix distanceTable(const Matrix& y, const RowRef& xref, const MatrixRef& x) {
  const Eigen::Index n = y.rows();
  const Eigen::Index m = y.cols();
  Matrix p(n, 2);
  for (Eigen::Index i = 0; i < n; ++i) {
    p(i, 0) = rowDistance(y, i, xref);
    p(i, 1) = x(i, m - 1);
  }
  return p;
}

}  // namespace

Matrix fullpdist(const RowRef& xref, const MatrixRef& x) {
  return distanceTable(getfullpsup(x, xref), xref, x);
}

void fullpdistInto(const RowRef& xref, const MatrixRef& x, Matrix& fitted, ColVector& d) {
  getfullpsupInto(x, xref, fitted);
  d.resize(fitted.rows());
  for (Eigen::Index i = 0; i < fitted.rows(); ++i) d(i) = rowDistance(fitted, i, xref);
}

Matrix pdisthds(const RowRef& xref, const MatrixRef& x) {
  return distanceTable(getpsup(x, xref), xref, x);
}

Matrix pairwisefull(const MatrixRef& data1, const MatrixRef& data2) {
  if (data1.cols() != data2.cols()) {
    throw Error("pairwise distances need two groups with rows of the same width, got " +
                std::to_string(data1.cols()) + " and " + std::to_string(data2.cols()) + " numbers");
  }
  // data1 is replaced by its specimens fitted onto their own consensus; that
  // consensus is not used further. data2 is fitted anew for each reference.
  const Matrix fitted1 = getconsensuspcafull(data1).xpt;
  const Eigen::Index m2 = data2.rows();
  Matrix table(fitted1.rows() * m2, 2);
  for (Eigen::Index i = 0; i < fitted1.rows(); ++i) {
    table.middleRows(i * m2, m2) = fullpdist(fitted1.row(i), data2);
  }
  return table;
}

}  // namespace morvane

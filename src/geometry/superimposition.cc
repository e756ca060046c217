// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/superimposition.h"

#include <cmath>
#include <string>

#include "geometry/configuration.h"
#include "geometry/row_kernels.h"

namespace morvane {

namespace {

// The partial fit's rotation of a centred unit-size row onto ref: the angle
// atan2(st, ct) with ct = sum(xr x + yr y), st = sum(x yr - y xr), summed
// landmark by landmark; atan2(0, 0) = 0 leaves the row as it is.
void partialFitRow(double* row, const double* ref, Eigen::Index k) {
  double ct = 0.0;
  double st = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    const double xr = ref[2 * j];
    const double yr = ref[2 * j + 1];
    ct += xr * x + yr * y;
    st += x * yr - y * xr;
  }
  const double theta = std::atan2(st, ct);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    row[2 * j] = x * c - y * s;
    row[2 * j + 1] = x * s + y * c;
  }
}

template <typename Fit>
void superimpose(const MatrixRef& x, const RowRef& xref, const char* what, Fit fit, Matrix& y) {
  const Eigen::Index k = detail::checkedLandmarks(x, what);
  detail::checkReference(xref, k, what);
  if (x.data() != y.data()) y = x;
  for (Eigen::Index i = 0; i < y.rows(); ++i) {
    double* row = y.row(i).data();
    detail::centreAndScaleRow(row, k);
    fit(row, xref.data(), k);
  }
}

}  // namespace

Matrix getpsup(const MatrixRef& x, const RowRef& xref) {
  Matrix y;
  getpsupInto(x, xref, y);
  return y;
}

void getpsupInto(const MatrixRef& x, const RowRef& xref, Matrix& y) {
  superimpose(x, xref, "the partial Procrustes fit", partialFitRow, y);
}

Matrix getfullpsup(const MatrixRef& x, const RowRef& xref) {
  Matrix y;
  getfullpsupInto(x, xref, y);
  return y;
}

void getfullpsupInto(const MatrixRef& x, const RowRef& xref, Matrix& y) {
  superimpose(x, xref, "the full Procrustes fit", detail::fullFitRow, y);
}

}  // namespace morvane

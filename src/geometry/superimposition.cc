#include "geometry/superimposition.h"

#include <cmath>
#include <string>

#include "geometry/configuration.h"

namespace morvane {

namespace detail {

void centreAndScaleRow(double* row, Eigen::Index k) {
  double cx = 0.0;
  double cy = 0.0;
  centposRow(row, k, cx, cy);
  for (Eigen::Index j = 0; j < k; ++j) {
    row[2 * j] -= cx;
    row[2 * j + 1] -= cy;
  }
  const double size = centsizeRow(row, k);
  for (Eigen::Index j = 0; j < 2 * k; ++j) row[j] /= size;
}

void fullFitRow(double* row, const double* ref, Eigen::Index k) {
  // b1 and b2 are each formed from two separate landmark-order sums (the x
  // part and the y part), then combined; their rounding depends on it.
  double xx = 0.0;  // xr . x
  double yy = 0.0;  // yr . y
  double yx = 0.0;  // y . xr
  double xy = 0.0;  // x . yr
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    xx += ref[2 * j] * x;
    yy += ref[2 * j + 1] * y;
    yx += y * ref[2 * j];
    xy += x * ref[2 * j + 1];
  }
  const double b1 = xx + yy;
  const double b2 = -yx + xy;
  const double size = centsizeRow(row, k);
  const double temp = size * size;
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    row[2 * j] = (x * b1 - y * b2) / temp;
    row[2 * j + 1] = (y * b1 + x * b2) / temp;
  }
}

}  // namespace detail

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
Matrix superimpose(const MatrixRef& x, const RowRef& xref, const char* what, Fit fit) {
  const Eigen::Index k = detail::checkedLandmarks(x, what);
  detail::checkReference(xref, k, what);
  Matrix y = x;
  for (Eigen::Index i = 0; i < y.rows(); ++i) {
    double* row = y.row(i).data();
    detail::centreAndScaleRow(row, k);
    fit(row, xref.data(), k);
  }
  return y;
}

}  // namespace

Matrix getpsup(const MatrixRef& x, const RowRef& xref) {
  return superimpose(x, xref, "the partial Procrustes fit", partialFitRow);
}

Matrix getfullpsup(const MatrixRef& x, const RowRef& xref) {
  return superimpose(x, xref, "the full Procrustes fit", detail::fullFitRow);
}

}  // namespace morvane

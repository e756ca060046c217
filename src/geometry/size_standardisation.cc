// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/size_standardisation.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/error.h"

namespace morvane {

// Every variable regressed on t - tfixed, every specimen moved along the line
// by slope * (t_i - tfixed).
void standardiseInto(const MatrixRef& data, const ColRef& t, double tfixed, SizeColumn size,
                     Matrix& y, StandardiseBuffers& work) {
  const Eigen::Index m = data.rows();
  const Eigen::Index n = data.cols();
  if (n == 0) {
    throw Error("size standardisation needs a size column, got data with no columns");
  }
  if (t.size() != m) {
    throw Error("size standardisation needs one log size per specimen: got " +
                std::to_string(t.size()) + " log sizes for " + std::to_string(m) + " specimens");
  }
  work.shifted = t.array() - tfixed;
  const ColVector& x = work.shifted;
  bool distinct = false;
  for (Eigen::Index i = 1; i < m && !distinct; ++i) distinct = x(i) != x(0);
  if (!distinct) {
    throw Error("size standardisation needs at least two different sizes to fit a line");
  }
  // Every variable's least-squares line on x at once, row by row over the
  // row-major data: slope_j = sum((x - xm)(y_j - ym_j)) / sum((x - xm)^2) with
  // centred sums (no digits lost when the log sizes are large and close
  // together), intercept_j = ym_j - slope_j xm. Sums run in row order.
  const double md = static_cast<double>(m);
  double xm = 0.0;
  for (Eigen::Index i = 0; i < m; ++i) xm += x(i);
  xm /= md;
  work.tvect.resize(n - 1, 2);
  work.column.setZero(n - 1);  // the variables' means
  double* const ym = work.column.data();
  for (Eigen::Index i = 0; i < m; ++i) {
    const double* row = data.data() + i * data.outerStride();
    for (Eigen::Index j = 0; j < n - 1; ++j) ym[j] += row[j];
  }
  for (Eigen::Index j = 0; j < n - 1; ++j) ym[j] /= md;
  double sxx = 0.0;
  work.tvect.col(0).setZero();
  for (Eigen::Index i = 0; i < m; ++i) {
    const double dx = x(i) - xm;
    sxx += dx * dx;
    const double* row = data.data() + i * data.outerStride();
    for (Eigen::Index j = 0; j < n - 1; ++j) work.tvect(j, 0) += dx * (row[j] - ym[j]);
  }
  for (Eigen::Index j = 0; j < n - 1; ++j) {
    work.tvect(j, 0) /= sxx;
    work.tvect(j, 1) = ym[j] - work.tvect(j, 0) * xm;
  }
  y.resize(m, n);
  for (Eigen::Index i = 0; i < m; ++i) {
    for (Eigen::Index j = 0; j < n - 1; ++j) y(i, j) = data(i, j) - work.tvect(j, 0) * x(i);
  }
  if (size == SizeColumn::Own) {
    y.col(n - 1) = data.col(n - 1);
  } else {
    y.col(n - 1).setConstant(std::exp(tfixed));
  }
}

namespace {

SizeStandardised standardised(const MatrixRef& data, const ColRef& t, double tfixed,
                              SizeColumn size) {
  SizeStandardised r;
  StandardiseBuffers work;
  standardiseInto(data, t, tfixed, size, r.y, work);
  r.tvect = std::move(work.tvect);
  return r;
}

}  // namespace

SizeStandardised standardsize(const MatrixRef& data, const ColRef& t, double tfixed) {
  return standardised(data, t, tfixed, SizeColumn::Own);
}

SizeStandardised standardsize2(const MatrixRef& data, const ColRef& t, double tfixed) {
  return standardised(data, t, tfixed, SizeColumn::Target);
}

}  // namespace morvane

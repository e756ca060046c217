// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/principal_components.h"

#include <algorithm>
#include <cmath>

#include "platform/dense.h"

namespace morvane {
namespace {

// The covariance and the scores go through the points this many rows at a
// time, so that neither needs a second copy of all of them.
constexpr Eigen::Index kBlockRows = 2048;

// Nor is one below this: unit-size shapes that differ only by rounding
// (1e-14 or so in a coordinate) vary by about its square.
constexpr double kLeastVariance = 1e-28;

// Turns each column of v so that its entry of largest magnitude (the first
// such) is positive.
void turnColumns(Matrix& v) {
  for (Eigen::Index j = 0; j < v.cols(); ++j) {
    Eigen::Index largest = 0;
    for (Eigen::Index i = 1; i < v.rows(); ++i) {
      if (std::abs(v(i, j)) > std::abs(v(largest, j))) largest = i;
    }
    if (v(largest, j) < 0.0) v.col(j) = -v.col(j);
  }
}

}  // namespace

Eigen::MatrixXd covarianceAbout(const MatrixRef& x, const RowRef& c) {
  const Eigen::Index p = x.cols();
  Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(p, p);
  Matrix block;
  for (Eigen::Index start = 0; start < x.rows(); start += kBlockRows) {
    const Eigen::Index rows = std::min(kBlockRows, x.rows() - start);
    block = x.middleRows(start, rows).rowwise() - c;
    cov.selfadjointView<Eigen::Lower>().rankUpdate(block.transpose());
  }
  cov = cov.selfadjointView<Eigen::Lower>();
  cov /= static_cast<double>(x.rows() - 1);
  return cov;
}

PrincipalComponents principalComponents(const Matrix& points, Eigen::Index cap) {
  const Eigen::Index n = points.rows();
  const Eigen::Index p = points.cols();
  PrincipalComponents out;
  out.centre = points.colwise().sum() / static_cast<double>(n);
  const Eigen::MatrixXd cov = covarianceAbout(points, out.centre);
  const SymmetricEigen eigen = eigSymmetric(cov);

  // The solver gives the eigenvalues in ascending order; the components go
  // from the largest down.
  cap = std::min({cap, n - 1, p});
  const double largest = p > 0 ? std::max(eigen.values(p - 1), 0.0) : 0.0;
  const double least = std::max(kRelativeVariance * largest, kLeastVariance);
  Eigen::Index m = 0;
  while (m < cap && eigen.values(p - 1 - m) > least) ++m;

  out.loadings.resize(p, m);
  out.eigenvalues.resize(m);
  for (Eigen::Index j = 0; j < m; ++j) {
    out.loadings.col(j) = eigen.vectors.col(p - 1 - j);
    out.eigenvalues(j) = eigen.values(p - 1 - j);
  }
  turnColumns(out.loadings);
  out.total = cov.trace();

  out.scores.resize(n, m);
  Matrix block;
  for (Eigen::Index start = 0; start < n; start += kBlockRows) {
    const Eigen::Index rows = std::min(kBlockRows, n - start);
    block = points.middleRows(start, rows).rowwise() - out.centre;
    out.scores.middleRows(start, rows).noalias() = block * out.loadings;
  }
  return out;
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numeric.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/error.h"

namespace morvane {
namespace {

void requireNonEmpty(const MatrixRef& x, const char* what) {
  if (x.size() == 0) {
    throw Error(std::string(what) + " of an empty matrix is not defined");
  }
}

void requireSquare(const MatrixRef& x, const char* what) {
  if (x.rows() != x.cols()) {
    throw Error(std::string(what) + " needs a square matrix, got " + std::to_string(x.rows()) +
                " x " + std::to_string(x.cols()));
  }
}

// Ascending order with every NaN after every number; NaNs are equivalent to
// each other, so this is a strict weak ordering.
bool lessNanLast(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// Mean and sample standard deviation (divisor n - 1, 0 for one value) of the
// n values at data[0], data[stride], ... Two passes: the deviations are taken
// from the mean, which keeps the result accurate for data far from zero.
double meanOf(const double* data, Eigen::Index n, Eigen::Index stride) {
  double sum = 0.0;
  for (Eigen::Index i = 0; i < n; ++i) sum += data[i * stride];
  return sum / static_cast<double>(n);
}

double stdevOf(const double* data, Eigen::Index n, Eigen::Index stride) {
  if (n < 2) return 0.0;
  const double m = meanOf(data, n, stride);
  double ss = 0.0;
  for (Eigen::Index i = 0; i < n; ++i) {
    const double d = data[i * stride] - m;
    ss += d * d;
  }
  return std::sqrt(ss / static_cast<double>(n - 1));
}

}  // namespace

RowVector mean(const MatrixRef& x) {
  requireNonEmpty(x, "The mean");
  if (x.rows() == 1) {
    RowVector r(1);
    r(0) = x.row(0).sum() / static_cast<double>(x.cols());
    return r;
  }
  // Column sums in row order: contiguous reads of the row-major storage.
  RowVector r = x.colwise().sum();
  return r / static_cast<double>(x.rows());
}

RowVector stdev(const MatrixRef& x) {
  requireNonEmpty(x, "The standard deviation");
  if (x.rows() == 1) {
    RowVector r(1);
    const RowVector row = x.row(0);
    r(0) = stdevOf(row.data(), row.size(), 1);
    return r;
  }
  const RowVector m = x.colwise().sum() / static_cast<double>(x.rows());
  RowVector ss = RowVector::Zero(x.cols());
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    ss += (x.row(i) - m).cwiseAbs2();
  }
  return (ss / static_cast<double>(x.rows() - 1)).cwiseSqrt();
}

Matrix cov(const MatrixRef& x, bool byRows) {
  if (x.rows() == 0) throw Error("The covariance of a matrix with no rows is not defined");
  const Eigen::Index n = x.rows();
  if (n == 1 && !byRows) return Matrix::Zero(x.cols(), x.cols());
  const RowVector m = x.colwise().sum() / static_cast<double>(n);
  const Matrix centred = x.rowwise() - m;
  Matrix c = centred.transpose() * centred;
  c /= static_cast<double>(byRows ? n : n - 1);
  return c;
}

Matrix stackRows(const std::vector<Matrix>& parts) {
  Eigen::Index rows = 0;
  const Eigen::Index cols = parts.empty() ? 0 : parts.front().cols();
  for (const Matrix& p : parts) {
    if (p.cols() != cols) {
      throw Error("cannot stack rows of " + std::to_string(p.cols()) + " and " +
                  std::to_string(cols) + " columns");
    }
    rows += p.rows();
  }
  Matrix all(rows, cols);
  Eigen::Index at = 0;
  for (const Matrix& p : parts) {
    all.middleRows(at, p.rows()) = p;
    at += p.rows();
  }
  return all;
}

double trace(const MatrixRef& x) {
  requireSquare(x, "The trace");
  return x.diagonal().sum();
}

Matrix sortColumns(const MatrixRef& x) {
  Matrix r = x;
  std::vector<double> column(static_cast<std::size_t>(r.rows()));
  for (Eigen::Index j = 0; j < r.cols(); ++j) {
    for (Eigen::Index i = 0; i < r.rows(); ++i) column[static_cast<std::size_t>(i)] = r(i, j);
    std::sort(column.begin(), column.end(), lessNanLast);
    for (Eigen::Index i = 0; i < r.rows(); ++i) r(i, j) = column[static_cast<std::size_t>(i)];
  }
  return r;
}

ColVector sortAscending(const ColRef& v) {
  ColVector r = v;
  std::sort(r.data(), r.data() + r.size(), lessNanLast);
  return r;
}

Line polyfit1(const ColRef& x, const ColRef& y) {
  if (x.size() != y.size()) {
    throw Error("A straight-line fit needs as many y values as x values (" +
                std::to_string(x.size()) + " x values, " + std::to_string(y.size()) + " y values)");
  }
  const Eigen::Index n = x.size();
  bool distinct = false;
  for (Eigen::Index i = 1; i < n && !distinct; ++i) distinct = x(i) != x(0);
  if (!distinct) {
    throw Error("A straight-line fit needs at least two different x values");
  }
  // Centred sums: slope = sum((x - xm)(y - ym)) / sum((x - xm)^2). Unlike the
  // normal equations on raw sums this does not lose digits when the x values
  // are large and close together (log sizes, for instance).
  const double xm = x.mean();
  const double ym = y.mean();
  double sxx = 0.0;
  double sxy = 0.0;
  for (Eigen::Index i = 0; i < n; ++i) {
    const double dx = x(i) - xm;
    sxx += dx * dx;
    sxy += dx * (y(i) - ym);
  }
  const double slope = sxy / sxx;
  return Line{slope, ym - slope * xm};
}

}  // namespace morvane

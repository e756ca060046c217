// SPDX-License-Identifier: GPL-3.0-or-later
#include "splines/thin_plate_spline.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/error.h"

namespace morvane {

namespace {

// A configuration row's landmarks, read in place as vertxy lays them out: the
// row x1 y1 x2 y2 ... is a column-major 2 x k array as it stands.
using LandmarkMap = Eigen::Map<const Landmarks>;

// The landmark count of a row of width w that a spline can take: w = 2k + 1
// with k >= 3. what names the row in the message.
Eigen::Index splineLandmarks(Eigen::Index w, const char* what) {
  if (w % 2 == 0) {
    throw Error(std::string("For a thin-plate spline, ") + what +
                " must be x1 y1 ... xk yk and one trailing number (an odd count), got " +
                std::to_string(w) + " numbers");
  }
  const Eigen::Index k = (w - 1) / 2;
  if (k < 3) {
    throw Error(std::string("A thin-plate spline needs at least three landmarks, ") + what +
                " has " + std::to_string(k));
  }
  return k;
}

void requireWidth(Eigen::Index w, Eigen::Index k, const char* what) {
  if (w != 2 * k + 1) {
    throw Error(std::string("For a thin-plate spline, ") + what + " has " + std::to_string(w) +
                " numbers; the reference's " + std::to_string(k) + " landmarks need " +
                std::to_string(2 * k + 1));
  }
}

// L of the landmarks v into L, resized to (k + 3) square: P from its upper
// triangle, mirrored, with a zero diagonal; Q beside it and below it; the
// 3 x 3 zero block.
void fillSpline(const Eigen::Ref<const Landmarks>& v, Matrix& L) {
  const Eigen::Index k = v.cols();
  L.resize(k + 3, k + 3);
  for (Eigen::Index i = 0; i < k; ++i) {
    L(i, i) = 0.0;
    for (Eigen::Index j = i + 1; j < k; ++j) {
      L(i, j) = uspline(v.col(i), v.col(j));
      L(j, i) = L(i, j);
    }
    L(i, k) = 1.0;
    L(i, k + 1) = v(0, i);
    L(i, k + 2) = v(1, i);
    L(k, i) = 1.0;
    L(k + 1, i) = v(0, i);
    L(k + 2, i) = v(1, i);
  }
  L.bottomRightCorner(3, 3).setZero();
}

// The principal warps of L into warps (k x k) and values (k), through the
// solvers s, which keep their storage between calls.
void decompose(const MatrixRef& L, DenseSolvers& s, Matrix& warps, ColVector& values) {
  const Eigen::Index k = L.rows() - 3;
  // A singular L (two coincident landmarks) gives an inverse of Inf.
  const MatrixRef inverse = s.inverse(L);
  const auto energyMatrix = inverse.topLeftCorner(k, k);
  if (!energyMatrix.allFinite()) {
    // No decomposition of a matrix of Inf or NaN means anything; what comes
    // out says so.
    warps.setConstant(k, k, std::numeric_limits<double>::quiet_NaN());
    values.setConstant(k, std::numeric_limits<double>::quiet_NaN());
    return;
  }
  // The solver reads the lower triangle only; inv(L) is symmetric up to
  // rounding.
  s.eigSymmetric(energyMatrix, "the bending-energy matrix", values, warps);

  for (Eigen::Index i = 0; i < k; ++i) {
    if (values(i) < 0.0) {
      values(i) = -values(i);
      warps.col(i) = -warps.col(i);
    }
  }
  // Descending by exchange: a later value strictly larger than the one in
  // place i changes places with it, and so do their eigenvectors.
  for (Eigen::Index i = 0; i + 1 < k; ++i) {
    for (Eigen::Index j = i + 1; j < k; ++j) {
      if (values(j) > values(i)) {
        std::swap(values(i), values(j));
        warps.col(i).swap(warps.col(j));
      }
    }
  }
}

// The x and y scores of the landmarks X on warp j (column j of warps).
struct WarpScore {
  double x;
  double y;
};
WarpScore warpScore(const MatrixRef& warps, Eigen::Index j, const LandmarkMap& X) {
  return {warps.col(j).dot(X.row(0)), warps.col(j).dot(X.row(1))};
}

// The scores of the configuration row x (width 2k + 1) on the warps, with the
// reference row xref's landmarks and the uniform scales a and g, into out
// ((k - 2) x 2).
void fillScores(const MatrixRef& warps, const double* xref, double a, double g, const double* x,
                Eigen::Index k, Matrix& out) {
  const LandmarkMap X(x, 2, k);
  const LandmarkMap R(xref, 2, k);
  out.resize(k - 2, 2);
  for (Eigen::Index j = 0; j < k - 3; ++j) {
    const WarpScore s = warpScore(warps, j, X);
    out(j, 0) = s.x;
    out(j, 1) = s.y;
  }
  double u1 = 0.0;
  double u2 = 0.0;
  for (Eigen::Index i = 0; i < k; ++i) {
    u1 += a * R(1, i) * X(0, i) + g * R(0, i) * X(1, i);
    u2 += -g * R(0, i) * X(0, i) + a * R(1, i) * X(1, i);
  }
  out(k - 3, 0) = u1;
  out(k - 3, 1) = u2;
}

// a = sqrt(alpha / gamma) and g = sqrt(gamma / alpha) of the reference row.
std::pair<double, double> uniformScales(const RowVector& alphaGamma) {
  return {std::sqrt(alphaGamma(0) / alphaGamma(1)), std::sqrt(alphaGamma(1) / alphaGamma(0))};
}

}  // namespace

double uspline(const Eigen::Vector2d& x1, const Eigen::Vector2d& x2) {
  const double r2 = (x1 - x2).squaredNorm();
  return r2 != 0.0 ? r2 * std::log(r2) : 0.0;
}

Matrix gettspl(const Landmarks& reference) {
  if (reference.cols() < 3) {
    throw Error("A thin-plate spline needs at least three landmarks, the reference has " +
                std::to_string(reference.cols()));
  }
  Matrix L;
  fillSpline(reference, L);
  return L;
}

SplineInterpolant::SplineInterpolant(const Landmarks& from, const Landmarks& to, SplineSolve solve)
    : from_(from), to_(to) {
  if (from.cols() != to.cols()) {
    throw Error("The spline needs the same landmarks on both shapes; one has " +
                std::to_string(from.cols()) + " and the other " + std::to_string(to.cols()));
  }
  const Eigen::Index k = from.cols();
  const Matrix L = gettspl(from);
  if (solve == SplineSolve::FullPivoting) {
    Eigen::Matrix<double, Eigen::Dynamic, 2> rhs =
        Eigen::Matrix<double, Eigen::Dynamic, 2>::Zero(k + 3, 2);
    rhs.topRows(k) = to.transpose();
    const Eigen::Matrix<double, Eigen::Dynamic, 2> solution = solveFullPivLu(L, rhs);
    w_ = solution.topRows(k);
    a_ = solution.bottomRows(3);
  } else {
    Matrix rhs = Matrix::Zero(k + 3, 2);
    rhs.topRows(k) = to.transpose();
    const Eigen::MatrixXd solution = solvePartialPivLu(L, rhs);
    w_ = solution.topRows(k);
    a_ = solution.bottomRows(3);
  }
}

Eigen::Vector2d SplineInterpolant::operator()(const Eigen::Vector2d& p) const {
  Eigen::Vector2d out =
      a_.row(0).transpose() + p.x() * a_.row(1).transpose() + p.y() * a_.row(2).transpose();
  for (Eigen::Index i = 0; i < from_.cols(); ++i) {
    const double r2 = (p - from_.col(i)).squaredNorm();
    if (r2 == 0.0) return to_.col(i);
    out += r2 * std::log(r2) * w_.row(i).transpose();
  }
  return out;
}

Matrix gettpse(const MatrixRef& L) {
  if (L.rows() != L.cols() || L.rows() < 6) {
    throw Error("The principal warps need the spline matrix of at least three landmarks (6 x 6 "
                "or larger, square), got " +
                std::to_string(L.rows()) + " x " + std::to_string(L.cols()));
  }
  const Eigen::Index k = L.rows() - 3;
  DenseSolvers solvers;
  Matrix warps;
  ColVector values;
  decompose(L, solvers, warps, values);
  Matrix lex = Matrix::Zero(k, 2 * k);
  lex.leftCols(k) = warps;
  lex.rightCols(k).diagonal() = values;
  return lex;
}

RowVector uniparmproc(const RowRef& yref) {
  const Eigen::Index k = splineLandmarks(yref.size(), "the reference");
  const LandmarkMap R(yref.data(), 2, k);
  RowVector alphaGamma(2);
  alphaGamma << R.row(0).squaredNorm(), R.row(1).squaredNorm();
  return alphaGamma;
}

Matrix scpcoeffpca(const MatrixRef& Lex, const RowRef& x, const RowRef& xref) {
  const Eigen::Index k = splineLandmarks(xref.size(), "the reference");
  if (Lex.rows() != k || Lex.cols() != 2 * k) {
    throw Error("The principal warps of " + std::to_string(k) + " landmarks are " +
                std::to_string(k) + " x " + std::to_string(2 * k) + ", got " +
                std::to_string(Lex.rows()) + " x " + std::to_string(Lex.cols()));
  }
  requireWidth(x.size(), k, "the configuration");
  const auto [a, g] = uniformScales(uniparmproc(xref));
  Matrix scores;
  fillScores(Lex.leftCols(k), xref.data(), a, g, x.data(), k, scores);
  return scores;
}

Matrix getpwpca(const RowRef& xref, const MatrixRef& x) {
  const PrincipalWarps warps(xref);
  const Eigen::Index k = warps.landmarks();
  const Eigen::Index n = 2 * k + 1;
  requireWidth(x.cols(), k, "every configuration");
  Matrix y(x.rows(), 2 * k - 3);
  Matrix temp;
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    warps.scoresInto(x.row(i), temp);
    for (Eigen::Index j = 0; j < k - 2; ++j) {
      y(i, 2 * j) = temp(j, 0);
      y(i, 2 * j + 1) = temp(j, 1);
    }
    y(i, 2 * k - 4) = x(i, n - 1);
  }
  return y;
}

RowVector getpwpcaenergy(const RowRef& xref, const MatrixRef& x) {
  const PrincipalWarps warps(xref);
  requireWidth(x.cols(), warps.landmarks(), "every configuration");
  RowVector energy(x.rows());
  for (Eigen::Index i = 0; i < x.rows(); ++i) energy(i) = warps.energy(x.row(i));
  return energy;
}

PrincipalWarps::PrincipalWarps() = default;
PrincipalWarps::PrincipalWarps(const RowRef& xref) : PrincipalWarps() { reset(xref); }
PrincipalWarps::~PrincipalWarps() = default;
PrincipalWarps::PrincipalWarps(PrincipalWarps&&) noexcept = default;
PrincipalWarps& PrincipalWarps::operator=(PrincipalWarps&&) noexcept = default;

void PrincipalWarps::reset(const RowRef& xref) {
  const Eigen::Index k = splineLandmarks(xref.size(), "the reference");
  k_ = k;
  reference_ = LandmarkMap(xref.data(), 2, k);
  const double alpha = reference_.row(0).squaredNorm();
  const double gamma = reference_.row(1).squaredNorm();
  a_ = std::sqrt(alpha / gamma);
  g_ = std::sqrt(gamma / alpha);
  fillSpline(reference_, spline_);
  decompose(spline_, solvers_, warps_, values_);
}

void PrincipalWarps::scoresInto(const RowRef& x, Matrix& out) const {
  requireWidth(x.size(), k_, "the configuration");
  fillScores(warps_, reference_.data(), a_, g_, x.data(), k_, out);
}

double PrincipalWarps::energy(const RowRef& x) const {
  requireWidth(x.size(), k_, "the configuration");
  const LandmarkMap X(x.data(), 2, k_);
  double energy = 0.0;
  for (Eigen::Index j = 0; j < k_ - 3; ++j) {
    const WarpScore s = warpScore(warps_, j, X);
    energy += values_(j) * std::sqrt(s.y * s.y + s.x * s.x);
  }
  return energy;
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Thin-plate splines: the spline matrix of a reference configuration, its
// principal warps, and the scores and bending energy of configurations on
// them.
//
// The reference has k >= 3 landmarks and comes as a specimen row
// x1 y1 ... xk yk s, or as a 2 x k array of its landmarks (vertxy). The
// spline matrix is
//
//   L = [P Q; Q' O],   P(i,j) = U(landmark i, landmark j),  Q row i = [1 x_i y_i]
//
// with U(r) = r^2 log r^2 and O the 3 x 3 zero block. The upper-left k x k
// block of inv(L) is the bending-energy matrix; its eigenvectors are the
// principal warps and its eigenvalues their bending energies: k - 3 positive,
// in descending order, then three that are zero up to rounding (the affine
// part, which does not bend). Three landmarks have no partial warp (every map
// of a triangle is affine): their scores are the two uniform components
// alone, and their bending energy is 0.
//
// Coincident reference landmarks make L singular. Nothing here throws for
// that: the inverse is then a matrix of Inf (as DenseSolvers::inverse gives
// it), and the warps, their energies and every score and energy computed from
// them are NaN, for the caller to report as such.
#pragma once

#include <Eigen/Core>

#include "platform/dense.h"
#include "platform/types.h"

namespace morvane {

// The landmarks of one configuration as columns: row 0 the x, row 1 the y
// coordinates (what vertxy gives).
using Landmarks = Eigen::Matrix<double, 2, Eigen::Dynamic>;

// The spline's kernel between two landmarks: r2 log r2 (natural log) for the
// squared distance r2 between them, and 0 when they coincide.
double uspline(const Eigen::Vector2d& x1, const Eigen::Vector2d& x2);

// The spline matrix L ((k + 3) square, symmetric) of the reference landmarks.
// Throws Error for fewer than three landmarks.
Matrix gettspl(const Landmarks& reference);

// The principal warps of the spline matrix L ((k + 3) square, k >= 3): the
// eigen-decomposition of the upper-left k x k block of inv(L), as k x 2k
// [V D]: the unit eigenvectors as the columns of V, the eigenvalues on the
// diagonal of D, in descending order. An eigenvalue below zero (rounding
// makes the three zero ones small numbers of either sign) is made positive
// and its eigenvector turned round. Throws Error for a matrix that is not
// square or smaller than 6 x 6.
Matrix gettpse(const MatrixRef& L);

// [alpha gamma]: the sums of the squared x and of the squared y coordinates
// of the reference row yref (width 2k + 1; the trailing number is not read).
// They scale the two uniform components so that they are measured alike.
// Throws Error for an even width or fewer than three landmarks.
RowVector uniparmproc(const RowRef& yref);

// The scores of one configuration x (width 2k + 1) on the principal warps Lex
// (gettpse's result for the reference xref, which comes last here): (k - 2) x
// 2, row j < k - 3 the x and y scores of partial warp j + 1 (the projections
// of the x and of the y coordinates on the warp's eigenvector), the last row
// the two uniform components
//
//   U1 = sum over i of (a yr_i X_i + g xr_i Y_i)
//   U2 = sum over i of (-g xr_i X_i + a yr_i Y_i)
//
// with (xr_i, yr_i) the reference's landmark i, (X_i, Y_i) the
// configuration's, a = sqrt(alpha / gamma) and g = sqrt(gamma / alpha). The
// reference itself scores 0 on every partial warp (a warp's eigenvector is
// orthogonal to the ones and to the reference's coordinates), and on both
// uniform components when it is centred and turned to its principal axes.
// Throws Error when the widths do not agree.
Matrix scpcoeffpca(const MatrixRef& Lex, const RowRef& x, const RowRef& xref);

// The scores of the m configurations x (m x (2k + 1)) on the principal warps
// of the reference xref (which comes first here): m x (2k - 3), for warp j =
// 1 .. k - 3 the x score in column 2j - 1 and the y score in column 2j
// (1-based), the two uniform components in columns 2k - 5 and 2k - 4, and each
// configuration's own trailing number last. Throws Error for widths that do
// not agree, an even width or fewer than three landmarks.
Matrix getpwpca(const RowRef& xref, const MatrixRef& x);

// The bending energy from the reference xref to each of the configurations x
// (1 x m): the sum over the partial warps j = 1 .. k - 3 of the warp's
// eigenvalue times the length of its score vector (x and y score). It does
// not change when a configuration is moved or taken through an affine map of
// the reference, and is 0 for the reference itself and for three landmarks
// (no partial warp). Throws what getpwpca throws.
RowVector getpwpcaenergy(const RowRef& xref, const MatrixRef& x);

// How the interpolant's linear system is solved: by LU with full pivoting
// (the deformation grid's) or with partial pivoting (the estimates of missing
// landmarks'). The two agree to rounding, not to the last digit; each caller
// keeps the one its outputs were first computed with.
enum class SplineSolve { FullPivoting, PartialPivoting };

// The interpolating thin-plate spline from the landmarks from onto the points
// to (k >= 3 each, as columns of 2 x k): a map of the plane that takes every
// landmark of from exactly onto its point of to. The weights W (k x 2) and the
// affine part A (3 x 2) solve
//
//   L [W; A] = [to'; 0],   L = gettspl(from),
//
// and a point p goes to [1 p'] A + sum over i of U(p, from_i) W(i, :), with U
// the kernel of uspline. A landmark of from itself goes to its point of to as
// given, not as the solution rounds it. Coincident landmarks of from, or
// landmarks all on one line, make L singular: nothing is thrown for that, but
// solved() is false (partial pivoting), or the solution is one of many (full
// pivoting); callers that can meet such landmarks check them first. Throws
// Error for different landmark counts or fewer than three landmarks.
class SplineInterpolant {
 public:
  SplineInterpolant(const Landmarks& from, const Landmarks& to, SplineSolve solve);
  // The image of p.
  Eigen::Vector2d operator()(const Eigen::Vector2d& p) const;
  // Whether every weight and every coefficient of the affine part is a
  // finite number.
  bool solved() const { return w_.allFinite() && a_.allFinite(); }

 private:
  Landmarks from_;
  Landmarks to_;
  Eigen::Matrix<double, Eigen::Dynamic, 2> w_;  // k x 2 non-affine weights
  Eigen::Matrix<double, 3, 2> a_;               // affine part: [1 x y] -> x', y'
};

// The principal warps of one reference, prepared once for the scores and
// energies of many configurations. The functions above share its
// computations, so the numbers are the same. reset() takes a new reference into the storage
// already held, so that a bootstrap that needs a new spline in every
// replicate allocates nothing once the first reference is in (up to 64
// landmarks; beyond that Eigen's solvers take a few blocks of scratch space
// from the heap for every new reference).
class PrincipalWarps {
 public:
  // No reference yet (no landmarks): reset() gives it one.
  PrincipalWarps();
  // xref: the reference row (width 2k + 1). Throws Error for an even width or
  // fewer than three landmarks.
  explicit PrincipalWarps(const RowRef& xref);
  ~PrincipalWarps();
  PrincipalWarps(PrincipalWarps&&) noexcept;
  PrincipalWarps& operator=(PrincipalWarps&&) noexcept;

  // A new reference, as the constructor takes it.
  void reset(const RowRef& xref);

  Eigen::Index landmarks() const { return k_; }
  // V: the principal warps as columns (k x k), in the order of eigenvalues().
  const Matrix& warps() const { return warps_; }
  // The bending energy of each warp (k), in descending order.
  const ColVector& eigenvalues() const { return values_; }

  // The scores of x (width 2k + 1) as scpcoeffpca gives them, into out
  // ((k - 2) x 2; storage of that size is reused). Throws Error for another
  // width.
  void scoresInto(const RowRef& x, Matrix& out) const;
  // The bending energy from the reference to x (width 2k + 1), as
  // getpwpcaenergy gives it; allocates nothing. Throws Error for another
  // width.
  double energy(const RowRef& x) const;

 private:
  Eigen::Index k_ = 0;
  Landmarks reference_;
  double a_ = 0.0;  // sqrt(alpha / gamma)
  double g_ = 0.0;  // sqrt(gamma / alpha)
  Matrix spline_;   // L
  DenseSolvers solvers_;
  Matrix warps_;
  ColVector values_;
};

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// The dense decompositions, in one place: the inverse and the solutions by LU,
// the eigen-decompositions of symmetric and Hermitian matrices, and the
// least-squares solutions by Cholesky (LDLT) and the complete orthogonal
// decomposition. Only dense.cc includes Eigen's LU, Cholesky, QR and
// Eigenvalues modules, which take many seconds to compile in every file that
// includes them; everything else sees <Eigen/Core> alone.
//
// Each operation keeps the decomposition and the storage order its callers
// were written with, so its results are theirs to the last bit.
#pragma once

#include <memory>

#include <Eigen/Core>

#include "platform/types.h"

namespace morvane {

// Eigen-decomposition of a symmetric matrix (n x n, the lower triangle
// read): eigenvalues ascending, the matching unit eigenvectors as the columns
// of vectors (n x n). Throws Error for a non-square matrix, one that holds Inf
// or NaN, and when the iteration does not converge.
struct SymmetricEigen {
  ColVector values;
  Matrix vectors;
};
SymmetricEigen eigSymmetric(const MatrixRef& a);

// eigSymmetric for a symmetric 2 x 2 matrix, which never fails to converge (a
// matrix with Inf or NaN gives NaN).
struct SymmetricEigen2 {
  Eigen::Vector2d values;   // ascending
  Eigen::Matrix2d vectors;  // the unit eigenvectors as columns
};
SymmetricEigen2 eigSymmetric2(const Eigen::Matrix2d& a);
// Its eigenvalues alone, ascending.
Eigen::Vector2d eigenvaluesSymmetric(const Eigen::Matrix2d& a);
// The eigenvalues alone of a symmetric matrix (n x n, the lower triangle
// read), ascending: a third of the work of eigSymmetric. Throws Error as
// eigSymmetric does.
ColVector symmetricEigenvalues(const MatrixRef& a);

// The unit eigenvector of the largest eigenvalue of a Hermitian matrix (n x n,
// the lower triangle read), its phase as the solver leaves it.
Eigen::VectorXcd dominantEigenvector(const Eigen::MatrixXcd& hermitian);

// X with a X = b (a: n x n, b: n x 2), by LU with full pivoting.
Eigen::Matrix<double, Eigen::Dynamic, 2> solveFullPivLu(
    const MatrixRef& a, const Eigen::Matrix<double, Eigen::Dynamic, 2>& b);
// X with a X = b (a: n x n, b: n x m), by LU with partial pivoting: a singular
// a gives Inf or NaN.
Eigen::MatrixXd solvePartialPivLu(const MatrixRef& a, const MatrixRef& b);

// A solution X of a X = b for a symmetric positive semi-definite a (n x n)
// and b (n x m): by LDLT (pivoted Cholesky) when a is clearly of full rank
// (every pivot above 1e-10 of the largest), otherwise the minimum-norm
// solution of the complete orthogonal decomposition.
Eigen::MatrixXd solveSemidefinite(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b);

// The inverse of one square matrix after another by LU with partial pivoting,
// and the eigen-decomposition of a symmetric one, in storage kept from call
// to call: inverses up to 67 x 67 and eigen-decompositions up to 64 x 64 (the
// spline matrix of 64 landmarks and its bending-energy block) take nothing
// from the heap once the first of their size is done, since Eigen's solvers
// then keep their scratch space in matrices of a largest fixed size; larger
// ones go to ordinary dynamic matrices.
class DenseSolvers {
 public:
  DenseSolvers();
  ~DenseSolvers();
  DenseSolvers(DenseSolvers&&) noexcept;
  DenseSolvers& operator=(DenseSolvers&&) noexcept;

  // The inverse of a (n x n), held here until the next call. An exactly zero
  // pivot means a singular a: the inverse is then all Inf.
  MatrixRef inverse(const MatrixRef& a);
  // The eigen-decomposition of the symmetric a (n x n, the lower triangle
  // read) into values (n, ascending) and vectors (n x n, unit eigenvectors
  // as columns). Throws Error, saying what, when it does not converge.
  void eigSymmetric(const MatrixRef& a, const char* what, ColVector& values, Matrix& vectors);

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
};

}  // namespace morvane

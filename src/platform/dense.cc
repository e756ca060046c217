// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dense.h"

#include <limits>
#include <string>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/QR>

#include "platform/error.h"

namespace morvane {
namespace {

// Up to this size the inverses, and up to kFixedEigen the eigen-
// decompositions, work in matrices of a fixed largest size, in which Eigen
// keeps its own scratch space off the heap as well.
constexpr Eigen::Index kFixedInverse = 67;
// Inverses up to 67 rows and eigen-decompositions up to 64 rows use the fixed storage below; both
// use the same SolversOf<kFixedInverse>, so sizes 65-67 are decomposed in the dynamic storage.
constexpr Eigen::Index kFixedEigen = 64;

// With a fixed MaxSize the row-major Square has a fixed largest size and no heap buffer; with
// Eigen::Dynamic it is an ordinary heap matrix. The decompositions are members so their storage is
// reused from one call to the next.
template <int MaxSize>
struct SolversOf {
  using Square =
      Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor, MaxSize, MaxSize>;
  Eigen::PartialPivLU<Square> lu;
  Square inverse;
  Eigen::SelfAdjointEigenSolver<Square> eigen;
};

template <typename Solvers>
MatrixRef inverseWith(const MatrixRef& a, Solvers& s) {
  // Partial pivoting: each pivot is the largest entry left in its column, and the diagonal of
  // matrixLU holds the pivots of U.
  s.lu.compute(a);
  // An exactly zero pivot means a singular a (two equal rows, for instance,
  // where the elimination of one by the other is exact): the inverse is then
  // all Inf.
  bool singular = false;
  // Only exact zeros count. For example [[1, 2], [1, 2]]: subtracting the first row from the
  // second gives exactly 0, so every entry comes back Inf. A nearly singular a goes through and
  // gives large entries instead.
  for (Eigen::Index i = 0; i < s.lu.matrixLU().rows(); ++i) {
    if (s.lu.matrixLU()(i, i) == 0.0) singular = true;
  }
  if (singular) {
    // setConstant also resizes, so the result has a's shape on either branch.
    s.inverse.setConstant(a.rows(), a.cols(), std::numeric_limits<double>::infinity());
  } else {
    s.inverse.resize(a.rows(), a.cols());
    s.inverse = s.lu.inverse();
  }
  return s.inverse;
}

template <typename Solvers>
void eigenWith(const MatrixRef& a, const char* what, Solvers& s, ColVector& values,
               Matrix& vectors) {
  // Eigen returns the eigenvalues in ascending order, with the eigenvectors as the matching
  // columns; a failed convergence becomes an Error naming `what`.
  s.eigen.compute(a, Eigen::ComputeEigenvectors);
  if (s.eigen.info() != Eigen::Success) {
    throw Error(std::string("The eigen-decomposition of ") + what + " did not converge");
  }
  vectors = s.eigen.eigenvectors();
  values = s.eigen.eigenvalues();
}

void checkSquare(const MatrixRef& x, const char* what) {
  if (x.rows() != x.cols()) {
    throw Error(std::string(what) + " needs a square matrix, got " + std::to_string(x.rows()) +
                " x " + std::to_string(x.cols()));
  }
}

}  // namespace

// Holds both solver sets, and each call picks one by the matrix's size.
struct DenseSolvers::Storage {
  SolversOf<kFixedInverse> fixed;
  SolversOf<Eigen::Dynamic> dynamic;
};

DenseSolvers::DenseSolvers() : storage_(std::make_unique<Storage>()) {}
DenseSolvers::~DenseSolvers() = default;
DenseSolvers::DenseSolvers(DenseSolvers&&) noexcept = default;
DenseSolvers& DenseSolvers::operator=(DenseSolvers&&) noexcept = default;

MatrixRef DenseSolvers::inverse(const MatrixRef& a) {
  checkSquare(a, "The inverse");
  // A moved-from DenseSolvers has a null storage_, so it builds new storage instead of
  // dereferencing null.
  if (!storage_) storage_ = std::make_unique<Storage>();  // moved from
  if (a.rows() <= kFixedInverse) return inverseWith(a, storage_->fixed);
  return inverseWith(a, storage_->dynamic);
}

void DenseSolvers::eigSymmetric(const MatrixRef& a, const char* what, ColVector& values,
                                Matrix& vectors) {
  checkSquare(a, "The eigen-decomposition");
  if (!storage_) storage_ = std::make_unique<Storage>();
  if (a.rows() <= kFixedEigen) {
    eigenWith(a, what, storage_->fixed, values, vectors);
  } else {
    eigenWith(a, what, storage_->dynamic, values, vectors);
  }
}

SymmetricEigen eigSymmetric(const MatrixRef& a) {
  checkSquare(a, "The eigen-decomposition");
  // A 0 x 0 matrix gives empty results without calling the solver.
  if (a.rows() == 0) return SymmetricEigen{ColVector(0), Matrix(0, 0)};
  if (!a.allFinite()) {
    throw Error("The eigen-decomposition needs a matrix of finite numbers (it holds Inf or NaN)");
  }
  // Column-major, as the principal components of shape were first computed.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a);
  if (solver.info() != Eigen::Success) {
    throw Error("The eigen-decomposition did not converge");
  }
  // Eigen returns the eigenvalues in ascending order already.
  return SymmetricEigen{solver.eigenvalues(), solver.eigenvectors()};
}

// Checks neither for finite entries nor for convergence, unlike eigSymmetric; values come back
// ascending, with the vectors as the matching columns.
SymmetricEigen2 eigSymmetric2(const Eigen::Matrix2d& a) {
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(a);
  return SymmetricEigen2{solver.eigenvalues(), solver.eigenvectors()};
}

Eigen::Vector2d eigenvaluesSymmetric(const Eigen::Matrix2d& a) {
  return Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(a, Eigen::EigenvaluesOnly).eigenvalues();
}

ColVector symmetricEigenvalues(const MatrixRef& a) {
  checkSquare(a, "The eigen-decomposition");
  if (a.rows() == 0) return ColVector(0);
  if (!a.allFinite()) {
    throw Error("The eigen-decomposition needs a matrix of finite numbers (it holds Inf or NaN)");
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a, Eigen::EigenvaluesOnly);
  if (solver.info() != Eigen::Success) {
    throw Error("The eigen-decomposition did not converge");
  }
  return solver.eigenvalues();
}

// The eigenvalues of a Hermitian matrix are real, so ascending order is defined; the vector is
// unit length, with an arbitrary complex phase.
Eigen::VectorXcd dominantEigenvector(const Eigen::MatrixXcd& hermitian) {
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXcd> solver(hermitian);
  // The eigenvalues come ascending: the last vector is the one.
  return solver.eigenvectors().col(hermitian.rows() - 1);
}

// Full pivoting also handles a rank-deficient a, where the column pivoting finds the rank.
Eigen::Matrix<double, Eigen::Dynamic, 2> solveFullPivLu(
    const MatrixRef& a, const Eigen::Matrix<double, Eigen::Dynamic, 2>& b) {
  return Eigen::FullPivLU<Matrix>(a).solve(b);
}

// Partial pivoting assumes an invertible a: nothing here checks for singularity.
Eigen::MatrixXd solvePartialPivLu(const MatrixRef& a, const MatrixRef& b) {
  return Eigen::PartialPivLU<Matrix>(a).solve(b);
}

Eigen::MatrixXd solveSemidefinite(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(a);
  const Eigen::VectorXd d = ldlt.vectorD().cwiseAbs();
  // The LDLT is kept only when it succeeded and its smallest diagonal magnitude exceeds 1e-10
  // times its largest. For example, diag(1, 1e-12) has a ratio of 1e-12 and falls to the complete
  // orthogonal decomposition, which gives the least-squares solution of least norm. An empty a
  // also goes there.
  if (ldlt.info() == Eigen::Success && d.size() > 0 && d.minCoeff() > 1e-10 * d.maxCoeff()) {
    return ldlt.solve(b);
  }
  return a.completeOrthogonalDecomposition().solve(b);
}

}  // namespace morvane

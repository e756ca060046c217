// SPDX-License-Identifier: GPL-3.0-or-later
#include "splines/deformation_grid.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/dense.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// Throws at the first failed check, in this order: landmark counts differ, fewer than three
// landmarks, a coordinate that is not finite, two coincident landmarks of from, and all landmarks
// of from on one line. Only from is tested for coincidence and collinearity, so to may have
// landmarks in one place.
void checkLandmarks(const Landmarks& from, const Landmarks& to) {
  if (from.cols() != to.cols()) {
    throw Error("The spline needs the same landmarks on both shapes; one has " +
                std::to_string(from.cols()) + " and the other " + std::to_string(to.cols()));
  }
  if (from.cols() < 3) {
    throw Error("A thin-plate spline needs at least three landmarks, the shapes have " +
                std::to_string(from.cols()));
  }
  if (!from.allFinite() || !to.allFinite()) {
    throw Error("A landmark of the shapes for the spline is not a finite number");
  }
  for (Eigen::Index i = 0; i < from.cols(); ++i) {
    for (Eigen::Index j = i + 1; j < from.cols(); ++j) {
      // Exact equality only: landmarks that are very close but distinct pass here and are left to
      // the collinearity test and the solve.
      if (from.col(i) == from.col(j)) {
        throw Error("Landmarks " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                    " of the reference shape coincide, so no spline maps them apart");
      }
    }
  }
  // Landmarks on one line leave the affine part undetermined across it: the
  // smaller principal variance of the landmarks is then 0 (to rounding).
  const Eigen::Vector2d centroid = from.rowwise().mean();
  const Landmarks centred = from.colwise() - centroid;
  const Eigen::Matrix2d scatter = centred * centred.transpose();
  const Eigen::Vector2d spread = eigenvaluesSymmetric(scatter);
  // Written negated so that a NaN eigenvalue throws too. For example, landmarks (0,0), (1,1),
  // (2,2) give a scatter of rank one and throw.
  if (!(spread(0) > 1e-12 * spread(1))) {
    throw Error("The landmarks of the reference shape all lie on one line, so no spline maps "
                "the plane from them");
  }
}

// from, once the shapes have passed checkLandmarks.
const Landmarks& checkedReference(const Landmarks& from, const Landmarks& to) {
  // Lets the checks run inside the constructor's initialiser list, before spline_ is built from
  // the shapes.
  checkLandmarks(from, to);
  return from;
}

}  // namespace

SplineMap::SplineMap(const Landmarks& from, const Landmarks& to)
    : spline_(checkedReference(from, to), to, SplineSolve::FullPivoting) {
  // Catches a system the solver still finds singular after the checks have passed.
  if (!spline_.solved()) {
    throw Error("The spline between these shapes cannot be solved: the reference landmarks "
                "leave it undetermined");
  }
}

Eigen::Vector2d SplineMap::operator()(const Eigen::Vector2d& p) const { return spline_(p); }

DeformationGrid deformationGrid(const Landmarks& from, const Landmarks& to, double magnification,
                                int cells, int samples) {
  if (cells < 1 || samples < 1) {
    throw Error("A deformation grid needs at least one cell and one sample a cell; asked for " +
                std::to_string(cells) + " cells and " + std::to_string(samples) + " samples");
  }
  // A NaN or infinite magnification skips this test and is rejected later, when SplineMap checks
  // that the magnified target is finite.
  if (std::isfinite(magnification) && std::abs(magnification) > kMostGridMagnification) {
    throw Error(sprintf("A deformation grid's magnification must be at most %g; asked for %g",
                        {kMostGridMagnification, magnification}));
  }
  // The shapes are checked before the difference is taken.
  checkLandmarks(from, to);
  DeformationGrid grid;
  grid.from = from;
  // A magnification of 1 gives to, 0 gives the identity map, and a negative value points the other
  // way.
  grid.to = from + magnification * (to - from);
  const SplineMap map(from, grid.to);

  // The extent with its margins; the cell side from the longer side of it.
  const Eigen::Vector2d low = from.rowwise().minCoeff();
  const Eigen::Vector2d high = from.rowwise().maxCoeff();
  // For example, an extent of 2 by 1 gets margins of 0.2 and 0.1, so size is 2.4 by 1.2 and side
  // is 2.4 / 12 = 0.2.
  const Eigen::Vector2d margin = 0.1 * (high - low);
  const Eigen::Vector2d lowEdge = low - margin;
  const Eigen::Vector2d size = (high - low) + 2.0 * margin;
  const double side = std::max(size.x(), size.y()) / cells;
  // Cells along each axis: `cells` across the longer, enough to cover the
  // shorter (a tiny allowance keeps rounding from adding a cell).
  Eigen::Vector2i count;
  Eigen::Vector2d origin;
  for (int axis = 0; axis < 2; ++axis) {
    // In that example 1.2 / 0.2 may round to just above 6, and without the allowance ceil would
    // give 7 cells. The centring term is then 0.5 * (1.2 - 6 * 0.2) = 0.
    const int n = std::max(1, static_cast<int>(std::ceil(size(axis) / side * (1.0 - 1e-12))));
    // When both sides are equal, each axis gets `cells`.
    count(axis) = size(axis) >= std::max(size.x(), size.y()) ? cells : n;
    origin(axis) = lowEdge(axis) + 0.5 * (size(axis) - count(axis) * side);
  }

  // Lines of constant value along `axis`, sampled along the other.
  const auto addLines = [&](int axis) {
    const int other = 1 - axis;
    // For example, 6 cells at 8 samples give 49 points.
    const int points = count(other) * samples + 1;
    for (int i = 0; i <= count(axis); ++i) {
      std::vector<Eigen::Vector2d> line;
      line.reserve(static_cast<std::size_t>(points));
      Eigen::Vector2d p;
      p(axis) = origin(axis) + side * i;
      for (int t = 0; t < points; ++t) {
        // Each point is computed from t rather than accumulated, so the last point lands on the
        // far edge without drift.
        p(other) = origin(other) + side * t / samples;
        line.push_back(map(p));
      }
      grid.lines.push_back(std::move(line));
    }
  };
  // Lines of constant x come first, then lines of constant y, which is the order the header
  // promises.
  addLines(0);
  addLines(1);
  const auto finite = [](const Eigen::Vector2d& p) { return p.allFinite(); };
  bool drawable = grid.to.allFinite();
  for (const std::vector<Eigen::Vector2d>& line : grid.lines) {
    drawable = drawable && std::all_of(line.begin(), line.end(), finite);
  }
  if (!drawable) {
    throw Error(sprintf("The deformation grid at magnification %g has points that are not "
                        "finite numbers, so no figure can draw it",
                        {magnification}));
  }
  return grid;
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/tangent_coordinates.h"

#include <algorithm>
#include <string>

#include "geometry/configuration.h"
#include "geometry/superimposition.h"
#include "platform/error.h"

namespace morvane {
namespace {

// The fit goes through the specimens this many rows at a time, so that it
// needs no second copy of all of them.
constexpr Eigen::Index kBlockRows = 2048;

// A row (0-based) that cannot be fitted.
struct UnfittedRow : Error {
  // The row is counted within the block passed to tangentPointsInto; tangentCoordinates catches
  // this type and turns it into an Error naming the specimen and its group.
  explicit UnfittedRow(Eigen::Index r)
      : Error("Row " + std::to_string(r + 1) +
              " cannot be fitted onto the grand mean: its "
              "landmarks all coincide or a coordinate is not a number"),
        row(r) {}
  Eigen::Index row;
};

// The grand mean centred and scaled to unit centroid size (its trailing
// number kept).
RowVector unitGrandMean(const RowRef& grandmean, Eigen::Index width) {
  // Throws first for a grand mean of the wrong width.
  checkGrandMeanWidth(grandmean, width);
  RowVector mu = centerref(grandmean);
  // Only the landmark coordinates are tested; the trailing number is kept as given.
  if (!mu.head(width - 1).allFinite()) {
    throw Error("The grand mean has no shape (its landmarks all coincide, or a coordinate is "
                "not a number): compute or load the grand mean again");
  }
  return mu;
}

}  // namespace

void checkLandmarkRows(GroupsRef groups, std::string_view what) {
  // With no groups there is nothing to compare, so nothing throws.
  if (groups.empty()) return;
  checkSameLandmarks(groups);
  const Eigen::Index width = groups[0].cols();
  // An odd width of at least 7 is 2k + 1 with k >= 3. For example, 7 is three landmarks and a
  // size, while an even width would leave a coordinate without its pair.
  if (width % 2 == 0 || width < 7) {
    throw Error(std::string(what) +
                " needs at least three landmarks, each specimen a row x1 y1 ... xk yk and its "
                "size; the groups have rows of " +
                std::to_string(width) + " numbers");
  }
}

TangentCoordinates tangentCoordinates(GroupsRef groups, const RowRef& grandmean) {
  // With no groups, the width comes from the grand mean, so the grand mean is still checked and an
  // empty result is returned.
  const Eigen::Index width = groups.empty() ? grandmean.size() : groups[0].cols();
  Eigen::Index n = 0;
  for (const Matrix& g : groups) n += g.rows();

  TangentCoordinates out;
  out.grandmean = unitGrandMean(grandmean, width);
  const Eigen::Index coords = width - 1;
  out.tangent.resize(n, coords);
  out.group.resize(static_cast<std::size_t>(n));
  out.specimen.resize(static_cast<std::size_t>(n));

  Matrix block;
  Matrix points;
  Eigen::Index row = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Matrix& group = groups[g];
    for (Eigen::Index start = 0; start < group.rows(); start += kBlockRows) {
      const Eigen::Index rows = std::min(kBlockRows, group.rows() - start);
      try {
        tangentPointsInto(group.middleRows(start, rows), out.grandmean, block, points);
      } catch (const UnfittedRow& e) {
        // e.row is counted within the block; start + e.row + 1 makes it the specimen's 1-based
        // number in its group. For example, row 5 of the block starting at 2048 is specimen 2054.
        throw Error("Specimen " + std::to_string(start + e.row + 1) + " of group " +
                    std::to_string(g + 1) +
                    " cannot be fitted onto the grand mean: its landmarks all coincide or a "
                    "coordinate is not a number");
      }
      // row runs on across groups, so tangent holds the groups back to back, matching group and
      // specimen.
      out.tangent.middleRows(row, rows) = points;
      for (Eigen::Index i = 0; i < rows; ++i, ++row) {
        out.group[static_cast<std::size_t>(row)] = static_cast<int>(g);
        out.specimen[static_cast<std::size_t>(row)] = static_cast<int>(start + i + 1);
      }
    }
  }
  return out;
}

void tangentPointsInto(const MatrixRef& rows, const RowRef& mu, Matrix& block, Matrix& points) {
  const Eigen::Index coords = mu.size() - 1;
  // The coordinates only; mu's trailing number takes no part in the projection.
  const auto m = mu.head(coords);
  getpsupInto(rows, mu, block);
  points.resize(rows.rows(), coords);
  for (Eigen::Index i = 0; i < rows.rows(); ++i) {
    const auto x = block.row(i).head(coords);
    // Checked row by row after the fit, so the first row that cannot be fitted is the one
    // reported.
    if (!x.allFinite()) throw UnfittedRow(i);
    // mu + (I - mu mu') x: the tangent vector, then the point of tangency.
    const double along = m.dot(x);
    // With mu of unit length, removing x's component along mu leaves a vector orthogonal to mu;
    // adding mu then places it on the plane that touches at mu.
    points.row(i) = x - along * m;
    points.row(i) += m;
  }
}

}  // namespace morvane

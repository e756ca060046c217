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

// The grand mean centred and scaled to unit centroid size (its trailing
// number kept).
RowVector unitGrandMean(const RowRef& grandmean, Eigen::Index width) {
  checkGrandMeanWidth(grandmean, width);
  RowVector mu = centerref(grandmean);
  if (!mu.head(width - 1).allFinite()) {
    throw Error("The grand mean has no shape (its landmarks all coincide, or a coordinate is "
                "not a number): compute or load the grand mean again");
  }
  return mu;
}

}  // namespace

void checkLandmarkRows(GroupsRef groups, std::string_view what) {
  if (groups.empty()) return;
  checkSameLandmarks(groups);
  const Eigen::Index width = groups[0].cols();
  if (width % 2 == 0 || width < 7) {
    throw Error(std::string(what) +
                " needs at least three landmarks, each specimen a row x1 y1 ... xk yk and its "
                "size; the groups have rows of " +
                std::to_string(width) + " numbers");
  }
}

TangentCoordinates tangentCoordinates(GroupsRef groups, const RowRef& grandmean) {
  const Eigen::Index width = groups.empty() ? grandmean.size() : groups[0].cols();
  Eigen::Index n = 0;
  for (const Matrix& g : groups) n += g.rows();

  TangentCoordinates out;
  out.grandmean = unitGrandMean(grandmean, width);
  const Eigen::Index coords = width - 1;
  out.tangent.resize(n, coords);
  out.group.resize(static_cast<std::size_t>(n));
  out.specimen.resize(static_cast<std::size_t>(n));

  const auto m = out.grandmean.head(coords);
  Matrix block;
  Eigen::Index row = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Matrix& group = groups[g];
    for (Eigen::Index start = 0; start < group.rows(); start += kBlockRows) {
      const Eigen::Index rows = std::min(kBlockRows, group.rows() - start);
      getpsupInto(group.middleRows(start, rows), out.grandmean, block);
      for (Eigen::Index i = 0; i < rows; ++i, ++row) {
        const auto x = block.row(i).head(coords);
        if (!x.allFinite()) {
          throw Error("Specimen " + std::to_string(start + i + 1) + " of group " +
                      std::to_string(g + 1) +
                      " cannot be fitted onto the grand mean: its landmarks all coincide or a "
                      "coordinate is not a number");
        }
        // mu + (I - mu mu') x: the tangent vector, then the point of tangency.
        const double along = m.dot(x);
        out.tangent.row(row) = x - along * m;
        out.tangent.row(row) += m;
        out.group[static_cast<std::size_t>(row)] = static_cast<int>(g);
        out.specimen[static_cast<std::size_t>(row)] = static_cast<int>(start + i + 1);
      }
    }
  }
  return out;
}

}  // namespace morvane

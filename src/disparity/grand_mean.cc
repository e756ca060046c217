#include "disparity/grand_mean.h"

#include <string>

#include "geometry/consensus.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "platform/numeric.h"

namespace morvane {
namespace {

void checkWidths(const std::vector<Matrix>& groups) {
  if (groups.empty()) throw Error("No group is loaded: load data before computing a grand mean");
  for (std::size_t i = 1; i < groups.size(); ++i) {
    if (groups[i].cols() != groups[0].cols()) {
      throw Error("Group " + std::to_string(i + 1) + " has " + std::to_string(groups[i].cols()) +
                  " columns where group 1 has " + std::to_string(groups[0].cols()) +
                  ": all groups need the same landmarks");
    }
  }
}

// The consensus of x, turned once more to principal axes, with every group
// fitted onto it.
GrandMean consensusAsGrandMean(const Matrix& x, const std::vector<Matrix>& groups) {
  Consensus c = getconsensuspcafull(x);
  GrandMean out;
  out.grandmean = pcaalign(c.y);
  out.fitted = std::move(c.xpt);
  out.groups.reserve(groups.size());
  for (const Matrix& g : groups) out.groups.push_back(getfullpsup(g, out.grandmean));
  return out;
}

}  // namespace

GrandMean grandMeanOfSpecimens(const std::vector<Matrix>& groups) {
  checkWidths(groups);
  const Matrix tjunk = stackRows(groups);
  const Eigen::Index rows = tjunk.rows();
  if (rows < 2) {
    throw Error("The grand mean needs at least two specimens in all; " + std::to_string(rows) +
                " loaded");
  }
  return consensusAsGrandMean(tjunk, groups);
}

GrandMean grandMeanOfGroupMeans(const std::vector<Matrix>& groups) {
  checkWidths(groups);
  if (groups.size() < 2) {
    throw Error("The grand mean of group means needs at least two groups; 1 is loaded");
  }
  Matrix tjunkmean(static_cast<Eigen::Index>(groups.size()), groups[0].cols());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].rows() < 2) {
      throw Error("Group " + std::to_string(i + 1) +
                  " has fewer than two specimens, so it has no mean shape");
    }
    tjunkmean.row(static_cast<Eigen::Index>(i)) = getconsensuspcafull(groups[i]).y;
  }
  return consensusAsGrandMean(tjunkmean, groups);
}

}  // namespace morvane

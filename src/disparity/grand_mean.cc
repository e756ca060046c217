// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/grand_mean.h"

#include <string>

#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "platform/numeric.h"

namespace morvane {
namespace {

void checkGroups(GroupsRef groups) {
  // An empty list is refused before checkSameLandmarks is called.
  if (groups.empty()) throw Error("No group is loaded: load data before computing a grand mean");
  checkSameLandmarks(groups);
}

std::vector<Matrix> fitAll(GroupsRef groups, const RowRef& grandmean) {
  std::vector<Matrix> out;
  out.reserve(groups.size());
  // Fitted groups are appended in input order, so out[i] belongs to groups[i].
  for (const Matrix& g : groups) out.push_back(getfullpsup(g, grandmean));
  return out;
}

// The consensus of x, turned once more to principal axes, with every group
// fitted onto it.
GrandMean consensusAsGrandMean(const Matrix& x, GroupsRef groups) {
  Consensus c = getconsensuspcafull(x);
  GrandMean out;
  // The grand mean is set before fitAll reads it to fit the groups.
  out.grandmean = pcaalign(c.y);
  out.fitted = std::move(c.xpt);
  out.groups = fitAll(groups, out.grandmean);
  return out;
}

}  // namespace

GrandMean grandMeanOfSpecimens(GroupsRef groups) {
  checkGroups(groups);
  // All groups' rows are pooled into one matrix, so the two-specimen minimum counts specimens
  // across all groups.
  const Matrix tjunk = stackRows(std::vector<Matrix>(groups.begin(), groups.end()));
  const Eigen::Index rows = tjunk.rows();
  if (rows < 2) {
    throw Error("The grand mean needs at least two specimens in all; " + std::to_string(rows) +
                " loaded");
  }
  return consensusAsGrandMean(tjunk, groups);
}

GrandMean grandMeanOfGroupMeans(GroupsRef groups) {
  checkGroups(groups);
  checkGroupsForMeans(groups, "The grand mean of group means");
  // One row per group holds its consensus. The width comes from groups[0], which relies on
  // checkSameLandmarks having passed.
  Matrix tjunkmean(static_cast<Eigen::Index>(groups.size()), groups[0].cols());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    tjunkmean.row(static_cast<Eigen::Index>(i)) = getconsensuspcafull(groups[i]).y;
  }
  return consensusAsGrandMean(tjunkmean, groups);
}

GrandMean grandMeanOfReference(const RowRef& reference, GroupsRef groups) {
  if (groups.empty()) throw Error("No group is loaded: load data before the reference");
  checkSameLandmarks(groups);
  const Eigen::Index n = reference.size();
  if (groups[0].cols() != n) {
    throw Error("The reference has " + std::to_string(n) + " numbers where the groups have " +
                std::to_string(groups[0].cols()));
  }
  GrandMean out;
  out.grandmean = reference;
  const double gmsize = centsize(reference)(0);
  // Scaling happens only when the centroid size exceeds 1, and every entry but the last is
  // divided. No fitted specimens are set for a reference.
  if (gmsize > 1) out.grandmean.head(n - 1) /= gmsize;
  out.groups = fitAll(groups, out.grandmean);
  return out;
}

}  // namespace morvane

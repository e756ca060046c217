// SPDX-License-Identifier: GPL-3.0-or-later
// Distance reports without resampling: one group against the grand mean,
// pairwise distances within a group and between two, and the size-corrected
// disparity of the group means.
#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "disparity/distance_reports.h"
#include "disparity/mean_disparity.h"
#include "platform/error.h"

namespace morvane::actions {
void GroupMtoGrandM(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  c.busy();
  const int n = c.activeGroupWithMean(tags::kActive1Box, "The distances to the group's mean");
  const GroupToGrandMean d = groupToGrandMean(c.state.group(n), c.state.grandmean);
  c.report(groupToGrandMeanReport(n, c.state.name(n), d));
  c.done();
}

void DistanceWGroup(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  c.busy();
  const int n = c.activeGroupWithMean(tags::kActive1Box, "The distances within a group");
  c.report(withinGroupReport(n, c.state.name(n), withinGroupDistances(c.state.group(n))));
  c.done();
}

void PairDistBet(ActionContext& c) {
  c.busy();
  const int n1 = c.activeGroupWithMean(tags::kActive1Box, "The distances between two groups");
  const int n2 = c.activeGroup(tags::kActive2Box);
  const AnalysisState& s = c.state;
  if (s.group(n1).cols() != s.group(n2).cols()) {
    throw Error("Groups " + std::to_string(n1) + " and " + std::to_string(n2) +
                " have different numbers of landmarks, so their specimens cannot be compared");
  }
  const ColVector d = betweenGroupDistances(s.group(n1), s.group(n2));
  c.report(betweenGroupsReport(n1, s.name(n1), n2, s.name(n2), d));
  c.done();
}

// The stored grand mean is replaced by the turned consensus of the
// size-corrected group means (a loaded reference only turned).
void SizeMeanstoGrand(ActionContext& c) {
  if (!c.grandMeanGuard() || !c.targetGuard()) return;
  c.busy();
  const GroupsRef groups = c.state.groups();
  checkTwoGroups(static_cast<Eigen::Index>(groups.size()),
                 "The size-corrected disparity of group means");
  const MeansAboutGrandMean r =
      meansAboutGrandMean(sizeCorrectedGroupMeans(groups, c.state.sizetarget), c.state.grandmean,
                          c.state.grandmeantype, FitOrder::FitThenAlign, DistanceKind::Full);
  c.state.grandmean = r.grandmean;
  c.report(sizeCorrectedDisparityReport(r.disparity));
  c.done();
}

}  // namespace morvane::actions

// Distance reports without resampling: one group against the grand mean,
// pairwise distances within a group and between two, and the size-corrected
// disparity of the group means.
#include "app/actions/actions.h"
#include "disparity/distance_reports.h"
#include "disparity/mean_disparity.h"
#include "platform/error.h"

namespace morvane::actions {
namespace {

// The active group of a control, when it has the two specimens a group mean
// needs.
int activeGroupWithMean(ActionContext& c, const std::string& tag) {
  const int n = c.activeGroup(tag);
  const Eigen::Index rows = c.state.data[n - 1].rows();
  if (rows < 2) {
    throw Error("Group " + std::to_string(n) + " has " + std::to_string(rows) +
                " specimen: its mean shape and distances need at least two");
  }
  return n;
}

}  // namespace

void GroupMtoGrandM(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  c.busy();
  const int n = activeGroupWithMean(c, "Active1Box");
  const GroupToGrandMean d = groupToGrandMean(c.state.data[n - 1], c.state.grandmean);
  c.report(groupToGrandMeanReport(n, c.state.fname[n - 1], d));
  c.done();
}

void DistanceWGroup(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  c.busy();
  const int n = activeGroupWithMean(c, "Active1Box");
  c.report(withinGroupReport(n, c.state.fname[n - 1], withinGroupDistances(c.state.data[n - 1])));
  c.done();
}

void PairDistBet(ActionContext& c) {
  c.busy();
  const int n1 = activeGroupWithMean(c, "Active1Box");
  const int n2 = c.activeGroup("Active2Box");
  const AnalysisState& s = c.state;
  if (s.data[n1 - 1].cols() != s.data[n2 - 1].cols()) {
    throw Error("Groups " + std::to_string(n1) + " and " + std::to_string(n2) +
                " have different numbers of landmarks, so their specimens cannot be compared");
  }
  const ColVector d = betweenGroupDistances(s.data[n1 - 1], s.data[n2 - 1]);
  c.report(betweenGroupsReport(n1, s.fname[n1 - 1], n2, s.fname[n2 - 1], d));
  c.done();
}

// The stored grand mean is replaced by the turned consensus of the
// size-corrected group means (a loaded reference only turned).
void SizeMeanstoGrand(ActionContext& c) {
  if (!c.grandMeanGuard() || !c.targetGuard()) return;
  c.busy();
  const GroupsRef groups = c.state.groups();
  if (groups.size() < 2) {
    throw Error("The size-corrected disparity of group means needs at least two groups; " +
                std::to_string(groups.size()) + " loaded");
  }
  const MeansAboutGrandMean r =
      meansAboutGrandMean(sizeCorrectedGroupMeans(groups, c.state.sizetarget), c.state.grandmean,
                          c.state.grandmeantype, FitOrder::FitThenAlign, DistanceKind::Full);
  c.state.grandmean = r.grandmean;
  c.report(sizeCorrectedDisparityReport(r.disparity));
  c.done();
}

}  // namespace morvane::actions

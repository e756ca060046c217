// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest-neighbour models of how the groups fill morphospace: among the
// group means, among the specimens of one group, and among the size-corrected
// group means, each against its simulated model.
#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "disparity/mean_disparity.h"
#include "morphospace/nearest_neighbour.h"

namespace morvane::actions {
namespace {

NNOptions nnOptions(ActionContext& c) {
  const NearestNeighbourModel model = c.nearestNeighbourModel();
  NNOptions options;
  options.sadler = model.sadler;
  options.gaussian = model.gaussian;
  return options;
}

}  // namespace

void FooteNNModel(ActionContext& c) {
  AnalysisState& s = c.state;
  checkTwoGroups(s.count, "The nearest-neighbour model of the group means");
  const Matrix tjunkmean = groupMeans(s.groups());
  const NNOptions options = nnOptions(c);
  const int nboots = c.replicates();
  c.busy();
  const NNSimulation r =
      simulateNearestNeighbours(tjunkmean, nullptr, options, nboots, c.runSeed(), c.progress());
  c.done();
  c.report(footeNNReport(r));
  c.showReplicates([&] { return nearestNeighbourReplicates(r, "the group means"); });
}

void FooteNNModelWithin(ActionContext& c) {
  const int n =
      c.activeGroupWithMean(tags::kActive1Box, "The nearest-neighbour model within a group");
  const Consensus fitted = getconsensuspcafull(c.state.group(n));
  const NNOptions options = nnOptions(c);
  const int nboots = c.replicates();
  c.busy();
  const NNSimulation r =
      simulateNearestNeighbours(fitted.xpt, &fitted.y, options, nboots, c.runSeed(), c.progress());
  c.done();
  c.report(footeNNWithinReport(r, n));
  c.showReplicates([&] {
    return nearestNeighbourReplicates(r,
                                      "group " + std::to_string(n) + " (" + c.state.name(n) + ")");
  });
}

// The grand mean becomes the consensus of the size-standardised group means,
// once the simulations have run.
void FooteNNSize(ActionContext& c) {
  AnalysisState& s = c.state;
  checkTwoGroups(s.count, "The size-standardised nearest-neighbour model");
  const Consensus standardised =
      getconsensuspcafull(sizeCorrectedGroupMeans(s.groups(), s.sizetarget));
  const NNOptions options = nnOptions(c);
  const int nboots = c.replicates();
  c.busy();
  const NNSimulation r = simulateNearestNeighbours(standardised.xpt, nullptr, options, nboots,
                                                   c.runSeed(), c.progress());
  s.grandmean = standardised.y;
  c.done();
  c.report(footeNNSizeReport(r));
  c.showReplicates(
      [&] { return nearestNeighbourReplicates(r, "the size-standardised group means"); });
}

}  // namespace morvane::actions

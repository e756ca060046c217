// SPDX-License-Identifier: GPL-3.0-or-later
// One group alone: its landmark rarefaction and the bootstraps of its
// disparity, raw and size-corrected.
#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "app/rarefaction_plot.h"
#include "disparity/mean_disparity.h"
#include "geometry/consensus.h"
#include "morphospace/one_group.h"

namespace morvane::actions {
namespace {

// Runs one group's landmark rarefaction and its raw and size-corrected disparity bootstraps as
// actions on the ActionContext. Each action picks the active group, reads the replicate count and
// calls busy() before computing, then reports and offers its replicates. rarefy serves RarifyOne
// and landmarkRarefaction; both draw into the figures, but only landmarkRarefaction, passing true,
// writes the results text. The rarefaction and the size-corrected bootstrap first need the
// grand-mean guard to pass and otherwise return quietly.
void rarefy(ActionContext& c, bool report) {
  if (!c.grandMeanGuard()) return;
  const int n = c.activeGroupWithMean(tags::kActive1Box, "Landmark rarefaction");
  const int nboots = c.replicates();
  c.busy();
  const Rarefaction r = onegrouprarify(
      c.ui.figures(), c.state.group(n), nboots, c.runSeed(), c.progress(),
      "Landmark rarefaction of group " + std::to_string(n) + " (" + c.state.name(n) + ")",
      c.reestimation(n));
  c.ui.plotsChanged();
  if (report) c.reportReestimated(rarefactionReport(n, c.state.name(n), nboots, r), n, n);
  c.showReplicates([&] { return rarefactionReplicates(n, c.state.name(n), r); });
  c.done();
}

}  // namespace

void RarifyOne(ActionContext& c) { rarefy(c, false); }

void landmarkRarefaction(ActionContext& c) { rarefy(c, true); }

// The raw bootstrap is the only one of the three actions without a grand-mean guard.
void BootRMSMean(ActionContext& c) {
  const int n = c.activeGroupWithMean(tags::kActive1Box, "The disparity of a group");
  const int nboots = c.replicates();
  c.busy();
  const OneGroupBootstrap r =
      bootstrapOneGroup(c.state.group(n), nboots, c.runSeed(), c.progress(), c.reestimation(n));
  c.reportReestimated(oneGroupReport(n, c.state.name(n), r), n, n);
  c.showReplicates([&] { return oneGroupReplicates(n, c.state.name(n), r, false); });
  c.done();
}

void BootPartialOne(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  const int n = c.activeGroupWithMean(tags::kActive1Box, "The size-corrected disparity of a group");
  const Matrix& group = c.state.group(n);
  const int nboots = c.replicates();
  // Checked before busy(), so a group refused for regression never shows the busy state.
  checkSizesForRegression(group, n);
  c.busy();
  const OneGroupBootstrap r = bootstrapOneGroupSizeCorrected(
      group, c.state.target(n), nboots, c.runSeed(), c.progress(), c.reestimation(n));
  c.reportReestimated(oneGroupSizeCorrectedReport(n, c.state.name(n), r), n, n);
  // The listing differs from BootRMSMean's only in its last argument, true here.
  c.showReplicates([&] { return oneGroupReplicates(n, c.state.name(n), r, true); });
  c.done();
}

}  // namespace morvane::actions

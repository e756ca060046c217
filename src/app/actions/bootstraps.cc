// SPDX-License-Identifier: GPL-3.0-or-later
// Bootstrapped disparity of the group means, raw and size-corrected. Each
// leaves the stored grand mean replaced by the turned consensus of the
// observed group means (a loaded reference only turned); the groups stay as
// they are.
#include "app/actions/actions.h"
#include "disparity/mean_disparity.h"

namespace morvane::actions {
namespace {

enum class Report { Total, Partial };

void bootMeans(ActionContext& c, Report kind) {
  if (!c.grandMeanGuard()) return;
  const int nboots = c.replicates();
  c.busy();
  AnalysisState& s = c.state;
  const MeanDisparity r = bootstrapGroupMeans(s.groups(), s.grandmean, s.grandmeantype, nboots,
                                              c.runSeed(), c.progress(), c.reestimations());
  s.grandmean = r.observed.grandmean;
  c.reportReestimated(kind == Report::Total ? groupMeansReport(r)
                                            : groupMeansPartialReport(r, s.names()),
                      1, s.count);
  c.showReplicates(
      [&] { return meanDisparityReplicates(r, s.names(), kind == Report::Partial, false); });
  c.done();
}

void bootSizeMeans(ActionContext& c, Report kind) {
  if (!c.grandMeanGuard() || !c.targetGuard()) return;
  const int nboots = c.replicates();
  c.busy();
  AnalysisState& s = c.state;
  const MeanDisparity r = bootstrapSizeCorrectedMeans(s.groups(), s.sizetarget, s.grandmean,
                                                      s.grandmeantype, nboots, c.runSeed(),
                                                      c.progress(), c.reestimations());
  s.grandmean = r.observed.grandmean;
  c.reportReestimated(kind == Report::Total ? sizeCorrectedMeansReport(r)
                                            : sizeCorrectedPartialReport(r, s.names()),
                      1, s.count);
  c.showReplicates(
      [&] { return meanDisparityReplicates(r, s.names(), kind == Report::Partial, true); });
  c.done();
}

}  // namespace

void BootMeantoGrandMean(ActionContext& c) { bootMeans(c, Report::Total); }
void BootPartialMean(ActionContext& c) { bootMeans(c, Report::Partial); }
void BootSizeMean(ActionContext& c) { bootSizeMeans(c, Report::Total); }
void BootSizePartial(ActionContext& c) { bootSizeMeans(c, Report::Partial); }

}  // namespace morvane::actions

// SPDX-License-Identifier: GPL-3.0-or-later
// Bending energy between the means of the two active groups, once and with
// bootstrap ranges. Neither needs a grand mean or target sizes.
#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "platform/error.h"
#include "splines/bending_energy.h"

namespace morvane::actions {
namespace {

struct ActivePair {
  int n1, n2;
};

// The two active groups, each with the two specimens its mean needs, which
// must differ: a group against itself has a distance of 0 to rounding, and an
// energy per unit distance made of rounding alone.
ActivePair activePair(ActionContext& c) {
  const char* const what = "The bending energy between two group means";
  const int n1 = c.activeGroupWithMean(tags::kActive1Box, what);
  const int n2 = c.activeGroupWithMean(tags::kActive2Box, what);
  if (n1 == n2) {
    throw Error("Active1Box and Active2Box both hold group " + std::to_string(n1) +
                ": the bending energy compares the means of two different groups");
  }
  return {n1, n2};
}

}  // namespace

void BendingEnergy(ActionContext& c) {
  const ActivePair p = activePair(c);
  c.busy();
  const AnalysisState& s = c.state;
  const Bending b = bendingEnergy(s.group(p.n1), s.group(p.n2));
  c.report(bendingReport(p.n1, s.name(p.n1), p.n2, s.name(p.n2), b));
  c.done();
}

void BootBending(ActionContext& c) {
  const ActivePair p = activePair(c);
  const int nboots = c.replicates();
  c.busy();
  const AnalysisState& s = c.state;
  const BendingBootstrap r =
      bootstrapBending(s.group(p.n1), s.group(p.n2), nboots, c.runSeed(), c.progress());
  c.report(bendingBootstrapReport(p.n1, s.name(p.n1), p.n2, s.name(p.n2), r));
  c.showReplicates([&] { return bendingReplicates(p.n1, s.name(p.n1), p.n2, s.name(p.n2), r); });
  c.done();
}

}  // namespace morvane::actions

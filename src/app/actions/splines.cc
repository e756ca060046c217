// Bending energy between the means of the two active groups, once and with
// bootstrap ranges. Neither needs a grand mean or target sizes.
#include "app/actions/actions.h"
#include "platform/error.h"
#include "tps/bending_energy.h"

namespace morvane::actions {
namespace {

struct ActivePair {
  int n1, n2;
  const Matrix* group1;
  const Matrix* group2;
};

// The two active groups, which must differ: a group against itself has a
// distance of 0 to rounding, and an energy per unit distance made of
// rounding alone.
ActivePair activePair(ActionContext& c) {
  const int n1 = c.activeGroup("Active1Box");
  const int n2 = c.activeGroup("Active2Box");
  if (n1 == n2) {
    throw Error("Active1Box and Active2Box both hold group " + std::to_string(n1) +
                ": the bending energy compares the means of two different groups");
  }
  const auto& data = c.state.data;
  return {n1, n2, &data[static_cast<std::size_t>(n1 - 1)], &data[static_cast<std::size_t>(n2 - 1)]};
}

const std::string& nameOf(const ActionContext& c, int n) {
  return c.state.fname[static_cast<std::size_t>(n - 1)];
}

}  // namespace

void BendingEnergy(ActionContext& c) {
  const ActivePair p = activePair(c);
  c.busy();
  const Bending b = bendingEnergy(*p.group1, *p.group2);
  c.report(bendingReport(p.n1, nameOf(c, p.n1), p.n2, nameOf(c, p.n2), b));
  c.done();
}

void BootBending(ActionContext& c) {
  const ActivePair p = activePair(c);
  const int nboots = c.replicates();
  c.busy();
  const BendingBootstrap r =
      bootstrapBending(*p.group1, *p.group2, nboots, c.runSeed(), c.progress());
  c.report(bendingBootstrapReport(p.n1, nameOf(c, p.n1), p.n2, nameOf(c, p.n2), r));
  c.done();
}

}  // namespace morvane::actions

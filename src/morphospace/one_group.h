// SPDX-License-Identifier: GPL-3.0-or-later
// The disparity of one group: bootstrapped, raw or size-corrected, and its
// landmark rarefaction.
//
// The distance-based disparity of a set of n specimens is the sum of their
// squared full Procrustes distances to the set's own consensus, divided by
// n - 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "disparity/resampling.h"
#include "platform/types.h"

namespace morvane {

// x: n >= 2 specimen rows. Throws Error otherwise.
double oneGroupDisparity(const MatrixRef& x);

struct OneGroupBootstrap {
  double observed = 0;
  BootstrapSummary summary{};
};

// The specimens resampled with replacement in every replicate. nboots >= 40.
// again: how the group's landmarks estimated at load are estimated again from
// the specimens each replicate draws (empty: the estimates made at load
// stand).
OneGroupBootstrap bootstrapOneGroup(const MatrixRef& x, int nboots, std::uint64_t runSeed,
                                    const ReplicateProgress& progress = {},
                                    const Reestimate& again = {});
// Size-corrected to the target log size XT: the observed value after
// standardsize, each replicate a residual bootstrap (BootMeanatXT2). Needs
// positive sizes of at least two values. With again, each replicate first
// completes the group afresh (completeAgain) and draws the residual bootstrap
// of that.
OneGroupBootstrap bootstrapOneGroupSizeCorrected(const MatrixRef& x, double XT, int nboots,
                                                 std::uint64_t runSeed,
                                                 const ReplicateProgress& progress = {},
                                                 const Reestimate& again = {});

// The reports of group n, file name.
std::string oneGroupReport(int n, const std::string& name, const OneGroupBootstrap& r);
std::string oneGroupSizeCorrectedReport(int n, const std::string& name, const OneGroupBootstrap& r);
// Their replicates: the disparity of group n with its range.
ReplicatePanels oneGroupReplicates(int n, const std::string& name, const OneGroupBootstrap& r,
                                   bool sizeCorrected);

// The columns of x for the kept landmarks (1-based numbers, in list order),
// then column 1 of x in the place of the size column.
Matrix landmarkSubset(const MatrixRef& x, const std::vector<int>& kept);

// How the disparity of a group changes when landmarks are left out.
struct Rarefaction {
  double observed = 0;  // all landmarks
  double lower = 0;     // bootstrap 95 percent range (floor / ceil positions)
  double upper = 0;
  ColVector bootstrap;    // the bootstrap's replicate values
  RowVector leaveOneOut;  // entry i: landmark i + 1 left out
  std::vector<int> rval;  // left-out counts of the random stages: 2, 3, ..
  Matrix rdist2;          // row k: numlm random subsets with rval[k] left out
};
// x: n >= 2 specimens of at least three landmarks; nboots >= 40 bootstrap
// sets. The bootstrap sets draw from the streams 0 .. nboots - 1 of runSeed,
// the random stages (a fresh permutation per subset, stage by stage) from
// stream nboots. again, as for bootstrapOneGroup, only in the bootstrap sets:
// the subsets of landmarks use the estimates made at load.
Rarefaction rarefyOneGroup(const MatrixRef& x, int nboots, std::uint64_t runSeed,
                           const ReplicateProgress& progress = {}, const Reestimate& again = {});

// The numbers of a rarefaction as a table for the results box: the observed
// value with its bootstrap range, then per stage (landmarks left out) the
// number of subsets and their mean, lowest and highest disparity.
std::string rarefactionReport(int n, const std::string& name, int nboots, const Rarefaction& r);
// Its replicates: the bootstrap of the disparity with all landmarks.
ReplicatePanels rarefactionReplicates(int n, const std::string& name, const Rarefaction& r);

}  // namespace morvane

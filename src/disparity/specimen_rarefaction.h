// SPDX-License-Identifier: GPL-3.0-or-later
// Is it sample size: the rarefaction of each group's disparity to fewer
// specimens, and its report.
//
// The disparity of a group and its measures are those of
// disparity/group_disparity.h. Random draws go through runReplicates, a
// stream per draw, so the results are the same whatever the number of
// threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/group_disparity.h"
#include "disparity/replicate_panels.h"
#include "disparity/resampling.h"
#include "platform/types.h"

namespace morvane {

// The rarefaction of one group: its disparity at sizes m below its own.
struct RarefactionCurve {
  std::vector<int> sizes;  // m, ascending
  RowVector mean;          // per size: the mean over the draws
  RowVector lower;         // per size: the 95 percent range of the draws, at
  RowVector upper;         // lowerRangePosition / upperRangePosition of them sorted
  Eigen::MatrixXd values;  // draws x sizes: every draw's disparity at every
                           // size (column-major: a size's draws lie together)
  double observed = 0;     // all of the group's specimens
};

// Each group's disparity when only m of its specimens are drawn, without
// replacement. One draw of a group takes a random order of its specimens and
// measures its first m for every size m needed, so the sizes of one draw are
// nested; across draws every size sees a uniform random subset.
struct SpecimenRarefaction {
  DisparityMetric metric = DisparityMetric::ProcrustesVariance;
  int landmarks = 0;                     // k
  int draws = 0;                         // R
  std::vector<int> groupSizes;           // per group: its number of specimens
  std::vector<RarefactionCurve> curves;  // per group
  int commonSize = 0;                    // the smallest group's number of specimens
  RowVector common;                      // per group: mean disparity at commonSize
  RowVector commonLower;                 // per group: its 95 percent range
  RowVector commonUpper;
  Matrix commonDraws;  // R x G: every draw's disparity at commonSize
};

// How many draws a rarefaction takes unless asked for another number, and the
// fewest and the most it takes.
constexpr int kDefaultDraws = 1000;
constexpr int kFewestDraws = 40;
constexpr int kMostDraws = 100'000;

// What rarefySpecimens refuses before it draws anything: throws Error as it
// would, for groups it cannot compare, a count of draws outside its range, a
// size outside 2 to a group's number of specimens, and more values than it
// keeps.
void checkSpecimenRarefaction(GroupsRef groups, int draws, std::span<const int> sizes);

// groups, grandmean and metric as for groupDisparities, but every group of at
// least three specimens; draws: R, from kFewestDraws to kMostDraws; sizes: the
// sizes m to measure in every group, each from 2 to the group's number of
// specimens (sorted here, repeats dropped), or none for every m from 3 to the
// group's own number. Draw b (0-based) uses Random::stream(runSeed, b), the
// groups in order. Throws Error as groupDisparities does, naming a group of
// fewer than three specimens or one too small for a size asked for, for R
// outside its range, and when the draws would keep more than 2^25 values
// (R times the number of sizes of all groups, each group's common size
// counted as one more); Cancelled when progress returns false. again: how the
// landmarks estimated at load are estimated again (its specimens numbered
// through all groups in order, 0-based): at every size, the specimens drawn
// have their estimates made again from the complete ones among them (empty:
// the load's estimates stand).
SpecimenRarefaction rarefySpecimens(GroupsRef groups, const RowRef& grandmean,
                                    DisparityMetric metric, int draws, std::span<const int> sizes,
                                    std::uint64_t runSeed, const ReplicateProgress& progress = {},
                                    const Reestimate& again = {});

// The report for the results box. names: the groups' file names (a group
// without one is called "group N"); grandMeanUsed: which grand mean the fit
// used, as the shape PCA's report says it.
std::string specimenRarefactionReport(const SpecimenRarefaction& r,
                                      const std::vector<std::string>& names,
                                      const std::string& grandMeanUsed);

// Its replicates: each group's draws at the common size, with their mean and
// range.
ReplicatePanels specimenRarefactionReplicates(const SpecimenRarefaction& r,
                                              const std::vector<std::string>& names);

}  // namespace morvane

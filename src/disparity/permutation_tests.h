// SPDX-License-Identifier: GPL-3.0-or-later
// Which groups differ in disparity: permutation tests of every pair of
// groups, with Holm's adjustment over all pairs, and their report.
//
// The disparity of a group and its measures are those of
// disparity/group_disparity.h. Random draws go through runReplicates, a
// stream per permutation, so the results are the same whatever the number of
// threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/group_disparity.h"
#include "disparity/replicate_panels.h"
#include "disparity/resampling.h"
#include "platform/types.h"

namespace morvane {

// Pairwise permutation tests of the differences in disparity.
//
// The statistic of groups g and h is |d| = |D_g - D_h|. A permutation deals
// the N specimens out to the groups at random, each group keeping its size
// (one permutation gives every pair its |d*|); with P permutations the
// p-value of a pair is p = (1 + #(|d*| >= |d|)) / (P + 1), the observed
// arrangement counted as one of them. So that sums of the same specimens
// taken in another order do not drop out by rounding, a |d*| counts as at
// least |d| when it falls short of it by no more than 1e-12 times the largest
// observed group disparity. Holm's adjustment runs over all G (G - 1) / 2
// pairs at once.
struct DisparityTests {
  GroupDisparities observed;
  int permutations = 0;  // P
  Matrix difference;     // G x G: D_g - D_h in row g, column h (0 on the diagonal)
  Matrix p;              // G x G, symmetric: the raw p-values (NaN on the diagonal)
  Matrix holm;           // G x G, symmetric: Holm-adjusted (NaN on the diagonal)
  Matrix permuted;       // min(P, 65536) x G: each group's disparity in each of the
                         // first permutations
};

// How many permutations a run takes unless asked for another number, and the
// most it takes.
constexpr int kDefaultPermutations = 999;
constexpr int kMostPermutations = 10'000'000;

// What pairwiseDisparityTests refuses before it permutes anything: throws
// Error as it would, for groups it cannot compare and a count outside 1 to
// kMostPermutations.
void checkPairwiseDisparityTests(GroupsRef groups, int permutations);

// groups, grandmean and metric as for groupDisparities; permutations: P, from 1
// to kMostPermutations. Permutation b (0-based) of chunk c = b / 65536 draws
// from Random::stream(runSeed + c * 0x9e3779b97f4a7c15, b - 65536 c) (so for
// up to 65536 permutations, stream b of runSeed), and progress counts the
// permutations done of P. Throws Error as groupDisparities does and for P
// outside its range; Cancelled when progress returns false. again: how the
// landmarks estimated at load are estimated again (its specimens numbered
// through all groups in order, 0-based), each permuted group's from its own
// complete specimens, before they are fitted and measured (empty: the load's
// estimates stand in every permutation).
DisparityTests pairwiseDisparityTests(GroupsRef groups, const RowRef& grandmean,
                                      DisparityMetric metric, int permutations,
                                      std::uint64_t runSeed, const ReplicateProgress& progress = {},
                                      const Reestimate& again = {});

// Holm's step-down adjustment of m p-values: with p sorted ascending (equal
// values kept in their order), the i-th smallest (1-based) becomes
// max over j <= i of min(1, (m - j + 1) p_(j)), each written back in the place
// of its p. No values give none.
RowVector holmAdjusted(const RowRef& p);

// The report for the results box. names: the groups' file names (a group
// without one is called "group N"); grandMeanUsed: which grand mean the fit
// used, as the shape PCA's report says it.
std::string disparityTestsReport(const DisparityTests& r, const std::vector<std::string>& names,
                                 const std::string& grandMeanUsed);

// Its replicates: for every pair the |d*| of the permutations kept
// (DisparityTests::permuted) with the observed |d|, no range (its title the
// pair, then on a line of its own the p-value).
ReplicatePanels disparityTestsReplicates(const DisparityTests& r,
                                         const std::vector<std::string>& names);

}  // namespace morvane

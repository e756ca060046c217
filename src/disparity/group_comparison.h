// Which groups differ in disparity, and is it sample size: the disparity of
// each group, permutation tests of every pair of groups, and the rarefaction
// of each group's disparity to fewer specimens.
//
// Every specimen is first fitted onto the grand mean and projected into the
// tangent space at it, exactly as for the principal components of shape
// (tangentCoordinates, disparity/tangent_coordinates.h); t_i is specimen i's
// point there (2k numbers). The Procrustes distance of two specimens is the
// Euclidean distance |t_i - t_j| of their points. For a set of n specimens
// with mean point m = (1/n) sum t_i the three measures of disparity are
//
//   Procrustes variance   PV  = (1/n)       sum_i |t_i - m|^2
//   sum of variances      SV  = (1/(n - 1)) sum_i |t_i - m|^2
//                               (the trace of the covariance matrix of the
//                               tangent coordinates)
//   mean pairwise distance MPD = (2 / (n (n - 1))) sum_{i<j} |t_i - t_j|
//
// A group's partial disparity (PV and SV only) is its share of the disparity
// of all N specimens pooled, measured about the mean point of them all, M:
// sum_{i in g} |t_i - M|^2 divided by N (PV) or N - 1 (SV). The partial
// disparities of the groups add up to the pooled disparity. MPD has no such
// split.
//
// Random draws go through runReplicates, a stream per permutation or per
// rarefaction draw, so the results are the same whatever the number of
// threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "disparity/groups.h"
#include "disparity/resampling.h"
#include "platform/types.h"

namespace morvane {

enum class DisparityMetric {
  ProcrustesVariance,    // PV, the default
  SumOfVariances,        // SV
  MeanPairwiseDistance,  // MPD
};

// The measure's name as the reports write it ("Procrustes variance", "sum of
// variances", "mean pairwise Procrustes distance").
std::string disparityMetricName(DisparityMetric metric);

// The disparity of each group and of all specimens pooled.
struct GroupDisparities {
  DisparityMetric metric = DisparityMetric::ProcrustesVariance;
  int landmarks = 0;       // k
  std::vector<int> sizes;  // per group: its number of specimens
  RowVector disparity;     // per group
  double total = 0;        // all specimens pooled, as one set
  RowVector partial;       // per group (PV and SV; empty for MPD): they add up
                           // to total
};

// groups: G >= 2 groups (rows x1 y1 ... xk yk s, one width, k >= 3), each of at
// least two specimens; grandmean: a row of that width (only its shape is
// used). Throws Error for fewer than two groups, a group of fewer than two
// specimens (naming it), groups of different widths, fewer than three
// landmarks, and what tangentCoordinates refuses (a grand mean of another
// width or without shape, a specimen that cannot be fitted).
GroupDisparities groupDisparities(GroupsRef groups, const RowRef& grandmean,
                                  DisparityMetric metric);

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
DisparityTests compareDisparities(GroupsRef groups, const RowRef& grandmean,
                                  DisparityMetric metric, int permutations,
                                  std::uint64_t runSeed, const ReplicateProgress& progress = {},
                                  const Reestimate& again = {});

// Holm's step-down adjustment of m p-values: with p sorted ascending (equal
// values kept in their order), the i-th smallest (1-based) becomes
// max over j <= i of min(1, (m - j + 1) p_(j)), each written back in the place
// of its p. No values give none.
RowVector holmAdjusted(const RowRef& p);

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
  int landmarks = 0;                    // k
  int draws = 0;                        // R
  std::vector<int> groupSizes;          // per group: its number of specimens
  std::vector<RarefactionCurve> curves;  // per group
  int commonSize = 0;                   // the smallest group's number of specimens
  RowVector common;                     // per group: mean disparity at commonSize
  RowVector commonLower;                // per group: its 95 percent range
  RowVector commonUpper;
  Matrix commonDraws;                   // R x G: every draw's disparity at commonSize
};

// How many draws a rarefaction takes unless asked for another number, and the
// fewest and the most it takes.
constexpr int kDefaultDraws = 1000;
constexpr int kFewestDraws = 40;
constexpr int kMostDraws = 100'000;

// groups, grandmean and metric as for groupDisparities, but every group of at
// least three specimens; draws: R, from kFewestDraws to kMostDraws; sizes: the
// sizes m to measure in every group, each from 2 to the group's number of
// specimens (sorted here, repeats dropped), or none for every m from 3 to the
// group's own number. Draw b (0-based) uses Random::stream(runSeed, b), the
// groups in order. Throws Error as groupDisparities does, naming a group of
// fewer than three specimens or one too small for a size asked for, for R
// outside its range, and when the draws would keep more than 2^25 values
// (R times the number of sizes of all groups, each group's common size
// counted as one more); Cancelled when progress returns false. again, as for
// compareDisparities: at every size, the specimens drawn have their estimates
// made again from the complete ones among them.
SpecimenRarefaction rarefySpecimens(GroupsRef groups, const RowRef& grandmean,
                                    DisparityMetric metric, int draws, std::span<const int> sizes,
                                    std::uint64_t runSeed, const ReplicateProgress& progress = {},
                                    const Reestimate& again = {});

// The reports for the results box. names: the groups' file names (a group
// without one is called "group N"); grandMeanUsed: which grand mean the fit
// used, as the shape PCA's report says it.
std::string disparityTestsReport(const DisparityTests& r, const std::vector<std::string>& names,
                                 const std::string& grandMeanUsed);
std::string specimenRarefactionReport(const SpecimenRarefaction& r,
                                      const std::vector<std::string>& names,
                                      const std::string& grandMeanUsed);

// Their replicates. Of the tests, for every pair the |d*| of the permutations
// kept (DisparityTests::permuted) with the observed |d|, no range (its title
// the pair, then on a line of its own the p-value); of the
// rarefaction, each group's draws at the common size, with their mean and
// range.
ReplicatePanels disparityTestsReplicates(const DisparityTests& r,
                                         const std::vector<std::string>& names);
ReplicatePanels specimenRarefactionReplicates(const SpecimenRarefaction& r,
                                              const std::vector<std::string>& names);

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Distance-based (Foote) disparity among the means of the loaded groups,
// raw or size-corrected, observed and bootstrapped, and the texts reporting
// it.
//
// D = (sum over groups g of d_g^2) / (count - 1), d_g the full Procrustes
// distance of group g's consensus to the grand mean; group g's partial
// disparity is d_g^2 / (count - 1), and the partial disparities add up to D.
//
// grandmeantype is the kind of the stored grand mean: 1 from all specimens, 2
// from the group means, 3 a loaded reference (0 none). A loaded reference is
// kept; any other grand mean is replaced by the consensus of the group means.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/groups.h"
#include "disparity/replicate_panels.h"
#include "disparity/resampling.h"
#include "platform/types.h"

namespace morvane {

// The consensus of every group, one row each, in group order (count x n).
// Throws Error for a group of fewer than two specimens.
Matrix groupMeans(GroupsRef groups);

// The consensus of every group after moving its specimens along the group's
// regression of shape on log size to the group's target log size
// (standardsize with targets[g]). Throws Error for fewer targets than groups
// and for a group whose sizes allow no regression.
Matrix sizeCorrectedGroupMeans(GroupsRef groups, std::span<const double> targets);

// In which order the observed group means are fitted and the grand mean is
// turned to its principal axes (the two orders differ only by rounding).
enum class FitOrder {
  FitThenAlign,  // fit the means onto the grand mean, then turn the grand mean
  AlignThenFit,  // turn the grand mean, then fit the means onto it
};
// How the observed distances are measured.
enum class DistanceKind { Full, Partial };

// The observed group means about the grand mean.
struct MeansAboutGrandMean {
  RowVector grandmean;  // the grand mean to store: turned to principal axes
  ColVector distances;  // d_g, one per group
  double disparity;     // D
};

// tjunkmean: the group means (count x n, count >= 2); grandmean: the stored
// grand mean (width n). With grandmeantype 3 the grand mean is kept, otherwise
// replaced by the consensus of the means, unread. Throws Error for fewer than
// two means or a kept grand mean of another width.
MeansAboutGrandMean meansAboutGrandMean(const MatrixRef& tjunkmean, const RowRef& grandmean,
                                        int grandmeantype, FitOrder order, DistanceKind kind);

// A bootstrapped disparity of the group means.
struct MeanDisparity {
  MeansAboutGrandMean observed;  // from the unresampled data
  BootstrapSummary summary;      // of the replicate disparities
  ColVector groupStdev;          // per group: standard deviation over the
                                 // replicates of its squared distance (bmstd)
  Matrix groupReplicates;        // nboots x count: each group's squared distance
                                 // in every replicate
};

// Raw group means: every replicate resamples the specimens of every group with
// replacement. Each replicate measures against its own consensus of the
// resampled means, except with grandmeantype 2, where all measure against the
// observed grand mean. groups: count >= 2 groups of one width, each of at
// least two specimens; nboots >= 40 replicates with the random streams of
// runSeed. Throws Error outside that domain, Cancelled from progress.
// reestimates: per group, in group order, how its landmarks estimated at load
// are estimated again from the specimens each replicate draws (none: the
// estimates made at load stand in every replicate).
MeanDisparity bootstrapGroupMeans(GroupsRef groups, const RowRef& grandmean, int grandmeantype,
                                  int nboots, std::uint64_t runSeed,
                                  const ReplicateProgress& progress = {},
                                  std::span<const Reestimate> reestimates = {});

// Size-corrected group means: every replicate draws each group by the residual
// bootstrap at its target size (BootMeanatXT2). The observed distances are
// partial Procrustes distances (pdisthds), the replicates' full ones. Each
// replicate has its own consensus grand mean, except with grandmeantype 3,
// where all measure against the loaded reference. Also needs, in every group,
// positive centroid sizes of at least two values. With reestimates, a
// replicate first draws each such group's specimens with replacement and
// estimates the group's missing landmarks again from the complete specimens
// drawn, then draws the residual bootstrap of the group so completed.
MeanDisparity bootstrapSizeCorrectedMeans(GroupsRef groups, std::span<const double> targets,
                                          const RowRef& grandmean, int grandmeantype, int nboots,
                                          std::uint64_t runSeed,
                                          const ReplicateProgress& progress = {},
                                          std::span<const Reestimate> reestimates = {});

// The reports. names: the groups' file names, in group order.
std::string groupMeansReport(const MeanDisparity& r);
std::string groupMeansPartialReport(const MeanDisparity& r, const std::vector<std::string>& names);
std::string sizeCorrectedMeansReport(const MeanDisparity& r);
std::string sizeCorrectedPartialReport(const MeanDisparity& r,
                                       const std::vector<std::string>& names);
// The size-corrected disparity of the group means without resampling.
std::string sizeCorrectedDisparityReport(double disparity);

// The replicates of a bootstrap of the group means: the disparity with its
// range, and with partial, each group's partial disparity (names: the groups'
// file names). sizeCorrected says which bootstrap ran.
ReplicatePanels meanDisparityReplicates(const MeanDisparity& r,
                                        const std::vector<std::string>& names, bool partial,
                                        bool sizeCorrected);

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Disparity measured on traditional lengths: the trace of the covariance
// matrix of the natural logarithms of the lengths (the sum of their
// variances), within one group, or among the group means with bootstrap
// ranges. The centroid size that ends every row of lengths never enters it.
//
// The divisor of the covariance differs between the analyses (n or n - 1) and
// is part of each one's result, so every function says which it uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "disparity/groups.h"
#include "platform/types.h"

namespace morvane {

// Sum of the column variances of x, divided by rows (byRows) or rows - 1.
// x needs at least two rows.
double traceCov(const MatrixRef& x, bool byRows);

// One group's lengths (m x (L + 1), m >= 2): the trace of the covariance of
// the log lengths (divisor m), and the same after dividing each specimen's
// lengths by their Euclidean norm.
struct GroupTraces {
  double traddist = 0;
  double traddist2 = 0;
};
GroupTraces tradGroupTraces(const MatrixRef& lengths);
std::string tradGroupReport(int n, const std::string& name, const GroupTraces& t);

// The lengths of a group after moving every specimen along the group's
// regression of shape on log size to the target log size XT (standardsize2:
// the size column becomes exp(XT)). trad: L x 2 landmark numbers.
Matrix sizeCorrectedLengths(const MatrixRef& group, double XT, const MatrixRef& trad);

// One group's comparison of the partial-warp based trace (scores about the
// grand mean, divisor m) with the traditional one (size-corrected log
// lengths, divisor m - 1).
struct TraceComparison {
  double pw = 0;
  double traditional = 0;
};
TraceComparison compareTraces(const MatrixRef& group, double XT, const MatrixRef& trad,
                              const RowRef& grandmean);
std::string compareTradReport(const std::vector<std::string>& names,
                              const std::vector<TraceComparison>& rows);

// A bootstrapped disparity among the group means of lengths.
struct LengthDisparity {
  double observed = 0;
  BootstrapSummary summary{};
};

// Raw lengths (the groups' lengths as formed when the protocol was loaded):
// each group's point is its mean row of lengths; disparity divisor: the
// number of groups. Every replicate resamples each group's rows.
LengthDisparity bootstrapTradMeans(GroupsRef lengths, int nboots, std::uint64_t runSeed,
                                   const ReplicateProgress& progress = {});

// Size-corrected to each group's target: each group's point is the mean of its
// log lengths; divisor groups - 1. Every replicate draws each group by the
// residual bootstrap (BootMeanatXT3) and forms its lengths again.
LengthDisparity bootstrapSizeMeanTrad(GroupsRef groups, std::span<const double> targets,
                                      const MatrixRef& trad, int nboots, std::uint64_t runSeed,
                                      const ReplicateProgress& progress = {});

// As bootstrapSizeMeanTrad, with each group's point its mean lengths: the
// disparity of their logs, and of the logs after dividing each mean by its
// Euclidean norm; divisor groups - 1 for both.
struct DualLengthDisparity {
  LengthDisparity sized;
  LengthDisparity normed;
};
DualLengthDisparity bootstrapDualSizeTrad(GroupsRef groups, std::span<const double> targets,
                                          const MatrixRef& trad, int nboots, std::uint64_t runSeed,
                                          const ReplicateProgress& progress = {});

std::string tradMeansReport(const LengthDisparity& r);
std::string sizeMeanTradReport(const LengthDisparity& r);
std::string dualSizeTradReport(const DualLengthDisparity& r);
// Their replicates: the disparity (both, for the dual correction) with its
// range. sizeCorrected: the replicates of bootstrapSizeMeanTrad rather than
// bootstrapTradMeans.
ReplicatePanels lengthDisparityReplicates(const LengthDisparity& r, bool sizeCorrected);
ReplicatePanels dualLengthReplicates(const DualLengthDisparity& r);

// The rows of a file of size-corrected lengths: every value with "%g ", then
// " \n" after each row.
std::string formatLengthRows(const MatrixRef& rows);

}  // namespace morvane

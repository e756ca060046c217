// SPDX-License-Identifier: GPL-3.0-or-later
// Procrustes distances of one group, or two, without resampling, and the
// texts that report them.
//
// All distances are full Procrustes distances (fullpdist). The distance-based
// (Foote) disparity of N configurations about a reference is the sum of their
// squared distances divided by N - 1.
#pragma once

#include <string>

#include "platform/types.h"

namespace morvane {

// Mean, smallest and largest of a set of distances, and their root mean
// square (mean of the squares, divisor N, then the square root).
struct DistanceSummary {
  double mean;
  double min;
  double max;
  double rms;
};
// Throws Error for no distances.
DistanceSummary summariseDistances(const ColRef& d);

// Sum of d_i^2 divided by (N - 1). Throws Error for fewer than two distances.
double footeDisparity(const ColRef& d);

// One group measured against its own consensus and the grand mean.
struct GroupToGrandMean {
  double meanToGrand;  // the group consensus to the grand mean
  ColVector toGrand;   // each specimen (fitted onto the group consensus) to the grand mean
  ColVector toGroup;   // each specimen to the group consensus
};
// group: m x (2k+1), m >= 2; grandmean: one row of the same width. Throws
// Error for a grand mean of another width.
GroupToGrandMean groupToGrandMean(const MatrixRef& group, const RowRef& grandmean);

// The report of one group against the grand mean. n: the group number;
// name: its file name.
std::string groupToGrandMeanReport(int n, const std::string& name, const GroupToGrandMean& d);

// Every unordered pair of specimens of the group once (N(N-1)/2 distances),
// after fitting the group onto its consensus: pairs in the order (1,2), (1,3),
// ..., (2,3), ..., the lower-numbered specimen as the reference.
ColVector withinGroupDistances(const MatrixRef& group);
std::string withinGroupReport(int n, const std::string& name, const ColRef& d);

// Every specimen of group1 (fitted onto its consensus) against every specimen
// of group2: N1 N2 distances (pairwisefull).
ColVector betweenGroupDistances(const MatrixRef& group1, const MatrixRef& group2);
std::string betweenGroupsReport(int n1, const std::string& name1, int n2, const std::string& name2,
                                const ColRef& d);

}  // namespace morvane

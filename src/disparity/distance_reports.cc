// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/distance_reports.h"

#include <cmath>
#include <string>

#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {

// One pass gathers the sum and the sum of squares: distances 3 and 4 give a mean of 3.5 and an rms
// of sqrt(25 / 2), about 3.54.
DistanceSummary summariseDistances(const ColRef& d) {
  if (d.size() == 0) throw Error("There are no distances to summarise");
  double sum = 0.0;
  double squares = 0.0;
  for (Eigen::Index i = 0; i < d.size(); ++i) {
    sum += d(i);
    squares += d(i) * d(i);
  }
  const double n = static_cast<double>(d.size());
  return {sum / n, d.minCoeff(), d.maxCoeff(), std::sqrt(squares / n)};
}

// Needs at least two distances because the divisor is N - 1: distances 3 and 4 give (9 + 16) / 1 =
// 25.
double footeDisparity(const ColRef& d) {
  if (d.size() < 2) {
    throw Error("The distance-based disparity needs at least two configurations, got " +
                std::to_string(d.size()));
  }
  double squares = 0.0;
  for (Eigen::Index i = 0; i < d.size(); ++i) squares += d(i) * d(i);
  return squares / static_cast<double>(d.size() - 1);
}

GroupToGrandMean groupToGrandMean(const MatrixRef& group, const RowRef& grandmean) {
  // A chain file loaded after the grand mean can add groups of another width
  // while the grand mean stays valid; measuring them would read the wrong
  // landmarks.
  if (grandmean.size() != group.cols()) {
    throw Error("The grand mean has " + std::to_string(grandmean.size()) +
                " numbers where the group has " + std::to_string(group.cols()) +
                ": compute or load the grand mean again");
  }
  // c.y is used as the group's consensus row and c.xpt as its fitted specimens. Each fullpdist
  // call passes one row first, and its column 0 is taken as the distances of each row of the
  // second argument.
  const Consensus c = getconsensuspcafull(group);
  GroupToGrandMean out;
  out.meanToGrand = fullpdist(grandmean, c.y)(0, 0);
  out.toGrand = fullpdist(grandmean, c.xpt).col(0);
  out.toGroup = fullpdist(c.y, c.xpt).col(0);
  return out;
}

std::string groupToGrandMeanReport(int n, const std::string& name, const GroupToGrandMean& d) {
  // The specimen count is taken from toGroup. footeDisparity below throws for a group of one
  // specimen while the report is being built.
  const auto mw = d.toGroup.size();
  const DistanceSummary grand = summariseDistances(d.toGrand);
  const DistanceSummary group = summariseDistances(d.toGroup);
  const std::string head = strcat({
      sprintf("For Group %i from File  %s with %i Specimens \n------------------- \n Distance "
              "from the Group Mean to the Grand Mean was \n %2.4g \n",
              {n, name, mw, d.meanToGrand}),
      sprintf("\n \n The mean squared distance for individual specimens to the Grand Mean was "
              "\n: %2.4g",
              {grand.mean}),
      sprintf("      Min: %2.4f Max: %2.4g", {grand.min, grand.max}),
      sprintf("\n\n The RMS distance for individual specimens to the Grand Mean was \n : %2.4g",
              {grand.rms}),
  });
  return strcat({
      head,
      sprintf("\n \n The mean distance for individual specimens to the Group Mean was \n: %2.4g",
              {group.mean}),
      sprintf("      Min: %2.4g Max:  %2.4g", {group.min, group.max}),
      sprintf("\n \n The RMS distance for individual specimens to the Group Mean was \n : %2.4g",
              {group.rms}),
      sprintf("\n \n The distance-based (Foote) Disparity within this group was \n : %2.4g",
              {footeDisparity(d.toGroup)}),
  });
}

ColVector withinGroupDistances(const MatrixRef& group) {
  // Specimens are fitted onto the group consensus first, so every pair is measured in that common
  // fit.
  const Matrix tdata = getconsensuspcafull(group).xpt;
  const Eigen::Index n = tdata.rows();
  ColVector d(n * (n - 1) / 2);
  Eigen::Index at = 0;
  for (Eigen::Index i = 0; i + 1 < n; ++i) {
    // Row i is measured against every later row, so n = 4 fills 3 + 2 + 1 = 6 entries. at ends at
    // n(n - 1)/2, the size allocated above.
    const Matrix ttd = fullpdist(tdata.row(i), tdata.bottomRows(n - i - 1));
    d.segment(at, ttd.rows()) = ttd.col(0);
    at += ttd.rows();
  }
  return d;
}

namespace {

// The three closing pieces shared by the two pairwise reports; only the
// minimum-and-maximum sentence differs.
std::string pairwiseReport(const std::string& head, const char* meanFormat, const char* rangeFormat,
                           const ColRef& d) {
  // meanFormat must hold one numeric field and rangeFormat two, matching the one and two values
  // passed to them.
  const DistanceSummary s = summariseDistances(d);
  return strcat({
      head,
      sprintf(meanFormat, {s.mean}),
      sprintf(rangeFormat, {s.min, s.max}),
      sprintf("\n \n The RMS pairwise distance for individual specimens was \n : %2.4g", {s.rms}),
  });
}

}  // namespace

std::string withinGroupReport(int n, const std::string& name, const ColRef& d) {
  return pairwiseReport(
      sprintf("For Group %i from File  %s \n------------------- \n", {n, name}),
      "\n \n The mean pairwise distance for individual specimens within the group was \n: %2.4g",
      "\n \n The minimum and maximum pairwise distances for individual specimens were \n : "
      "%2.4g  %2.4g",
      d);
}

ColVector betweenGroupDistances(const MatrixRef& group1, const MatrixRef& group2) {
  // Column 0 of pairwisefull's result is returned as the list of distances.
  return pairwisefull(group1, group2).col(0);
}

std::string betweenGroupsReport(int n1, const std::string& name1, int n2, const std::string& name2,
                                const ColRef& d) {
  return pairwiseReport(
      sprintf("For Group %i from File  %s \n   And Group %i from File %s \n------------------- \n",
              {n1, name1, n2, name2}),
      "\n \n The mean pairwise distance for individual specimens between the groups was \n: "
      "%2.4g",
      "\n \n The minimum and maximum pairwise distances between individual specimens  were \n : "
      "%2.4g  %2.4g",
      d);
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// The report texts, against texts written out by hand from their formats:
// the pieces joined with their trailing white space dropped, the group lines
// of the partial reports appended whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disparity/distance_reports.h"
#include "disparity/mean_disparity.h"

namespace morvane {
namespace {

// Copies the brace list into a column vector in list order; an empty list gives a vector of length
// zero.
ColVector col(std::initializer_list<double> v) {
  ColVector c(static_cast<Eigen::Index>(v.size()));
  Eigen::Index i = 0;
  for (double x : v) c(i++) = x;
  return c;
}

// Fills only what the mean reports read: the observed disparity and distances, the summary (100
// first, then lower end, upper end, standard error, and an empty last member) and the per-group
// standard deviations.
MeanDisparity result(double d, double lower, double upper, double sd, ColVector distances,
                     ColVector stdev) {
  MeanDisparity r;
  r.observed.disparity = d;
  r.observed.distances = std::move(distances);
  r.summary = {100, lower, upper, sd, {}};
  r.groupStdev = std::move(stdev);
  return r;
}

TEST(Reports, GroupToGrandMean) {
  GroupToGrandMean d{0.04338, col({0.03, 0.05}), col({0.02, 0.04})};
  // The expected text keeps its spaces exactly, including the doubled blanks before Min, Max and
  // the second Max, and the differing decimal places (0.0300 against 0.03).
  EXPECT_EQ(
      groupToGrandMeanReport(1, "gorf.txt", d),
      "For Group 1 from File  gorf.txt with 2 Specimens \n------------------- \n Distance "
      "from the Group Mean to the Grand Mean was \n 0.04338"
      "\n \n The mean squared distance for individual specimens to the Grand Mean was \n: 0.04"
      "      Min: 0.0300 Max: 0.05"
      "\n\n The RMS distance for individual specimens to the Grand Mean was \n : 0.04123"
      "\n \n The mean distance for individual specimens to the Group Mean was \n: 0.03"
      "      Min: 0.02 Max:  0.04"
      "\n \n The RMS distance for individual specimens to the Group Mean was \n : 0.03162"
      "\n \n The distance-based (Foote) Disparity within this group was \n : 0.002");
}

// The distances are given out of order, so the minimum 0.1 and maximum 0.3 must be searched for
// rather than taken from the ends; the RMS 0.216 is sqrt((0.01 + 0.09 + 0.04) / 3).
TEST(Reports, PairwiseDistances) {
  const ColVector d = col({0.1, 0.3, 0.2});
  EXPECT_EQ(withinGroupReport(2, "kite.txt", d),
            "For Group 2 from File  kite.txt \n-------------------"
            "\n \n The mean pairwise distance for individual specimens within the group was \n: 0.2"
            "\n \n The minimum and maximum pairwise distances for individual specimens were \n : "
            "0.1  0.3"
            "\n \n The RMS pairwise distance for individual specimens was \n : 0.216");
  // The same distances give the same mean, range and RMS; only the two-group heading differs, with
  // its doubled blank before "were".
  EXPECT_EQ(betweenGroupsReport(1, "a.txt", 3, "b.txt", d),
            "For Group 1 from File  a.txt \n   And Group 3 from File b.txt \n-------------------"
            "\n \n The mean pairwise distance for individual specimens between the groups was \n: "
            "0.2"
            "\n \n The minimum and maximum pairwise distances between individual specimens  were "
            "\n : 0.1  0.3"
            "\n \n The RMS pairwise distance for individual specimens was \n : 0.216");
}

// Only the observed disparity and the summary's lower end, upper end and standard error appear, so
// the distances and standard deviations given here leave the text unchanged.
TEST(Reports, GroupMeans) {
  const MeanDisparity r =
      result(0.004147, 0.003876, 0.00461, 0.000183, col({0.1, 0.2}), col({0.001, 0.002}));
  EXPECT_EQ(groupMeansReport(r),
            "Working with all Loaded Groups  \n-------------------"
            "\n \n The Distance-based Disparity based on the Group Means was \n : 0.004147"
            "\n The 95 percent confidence interval for the distance-based disparity over the "
            "bootstraps was \n :  0.003876 to 0.00461"
            "\n The Standard Error for the distance-based disparity over the bootstraps was \n :  "
            "0.000183");
}

// Two groups: pd = d^2 / 1, SE = stdev / 1. Names shorter than 20 characters
// are right-aligned in 20, longer ones printed whole; numbers in two places.
TEST(Reports, GroupMeansPartial) {
  const MeanDisparity r = result(0.05, 0.04, 0.06, 0.005, col({0.1, 0.2}), col({0.001, 0.002}));
  const std::vector<std::string> names = {"gorf.txt", "a_very_long_file_name_indeed.txt"};
  // The second name, longer than 20 characters, is printed whole and so pushes its pd and SE
  // further right than the first line's.
  EXPECT_EQ(groupMeansPartialReport(r, names),
            "Working with all Loaded Groups  \n-------------------"
            "\n \n The Distance-based Disparity based on the Group Means was \n : 0.05"
            "\n The 95 percent confidence interval for the distance-based disparity over the "
            "bootstraps was \n :  0.04 to 0.06"
            "\n The Stanard Error for the distance-based disparity over the bootstraps was \n :   "
            "0.005"
            "\nContributions to the disparity for each species, stdev"
            " \n\n 1- File:             gorf.txt \t  pd=0.01 \tSE=0.001 "
            " \n  2- File: a_very_long_file_name_indeed.txt \t  pd=0.04 \tSE=0.002 ");
}

// The whole report and the partial one share the same heading and disparity line, so only what
// follows it is compared separately.
TEST(Reports, SizeCorrectedMeans) {
  const MeanDisparity r =
      result(0.005225, 0.004663, 0.006636, 0.0005323, col({0.1, 0.2}), col({0.001, 0.002}));
  const std::string head =
      "Working with all Loaded Groups-Bootstrapped Size Correction  \n-------------------"
      "\n \n The Foote Distance-based Disparity was \n : 0.005225";
  // Here the upper end 0.006636 is printed in full, unlike in the partial report below.
  EXPECT_EQ(sizeCorrectedMeansReport(r),
            head + "\n\n The 95 percent confidence interval for this disparity over the bootstraps "
                   "was \n :  0.004663 to 0.006636"
                   "\n\n The Standard Error for this disparity over the bootstraps was \n :  "
                   "0.0005323");
  // The partial report prints the upper end with %2.4f and three blanks
  // before the standard error.
  EXPECT_EQ(sizeCorrectedPartialReport(r, {"gorf.txt", "gorm.txt"}),
            head + "\n\n The 95 percent confidence interval for this disparity over the bootstraps "
                   "was \n :  0.004663 to 0.0066"
                   "\n\n The Standard Error for this disparity over the bootstraps was \n :   "
                   "0.0005323"
                   "\nContributions to the disparity for each species, stdev"
                   " \n\n 1- File:             gorf.txt \t  pd=0.01 \tSE=0.001 "
                   " \n  2- File:             gorm.txt \t  pd=0.04 \tSE=0.002 ");
  // Takes a bare number rather than a result, and prints neither a range nor a standard error.
  EXPECT_EQ(sizeCorrectedDisparityReport(0.005218),
            "Working with all Loaded Groups-Size Corrected  \n-------------------"
            "\n \n The Distance-based Disparity was \n : 0.005218");
}

}  // namespace
}  // namespace morvane

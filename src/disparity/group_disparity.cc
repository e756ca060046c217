// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/group_disparity.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "disparity/tangent_coordinates.h"
#include "platform/text.h"

namespace morvane {
namespace {

// Mean pairwise distances read a table of all distances when it has at most
// this many entries (32 MB), and compute each distance afresh otherwise.
constexpr Eigen::Index kMostTableEntries = 4'194'304;

}  // namespace

// Gives the same names as the reports' copy, so titles and reports agree.
std::string disparityMetricName(DisparityMetric metric) {
  switch (metric) {
    case DisparityMetric::ProcrustesVariance: return "Procrustes variance";
    case DisparityMetric::SumOfVariances: return "sum of variances";
    case DisparityMetric::MeanPairwiseDistance: return "mean pairwise Procrustes distance";
  }
  return {};
}

// Checks run in this order: the number of groups first, then the widths and landmarks, then the
// specimens per group, so the first failing condition names the error.
void checkComparedGroups(GroupsRef groups, int leastSpecimens, const char* what) {
  checkTwoGroups(static_cast<Eigen::Index>(groups.size()), what);
  checkLandmarkRows(groups, what);
  checkSpecimensPerGroup(groups, leastSpecimens, what);
}

// The tangent points have their mean taken off. That leaves every distance unchanged. The offsets
// are running sums of the sizes: sizes 5, 3 and 4 give offsets 0, 5 and 8.
FittedSpecimens::FittedSpecimens(GroupsRef groups, const RowRef& grandmean, DisparityMetric metric)
    : metric_(metric) {
  TangentCoordinates t = tangentCoordinates(groups, grandmean);
  points_ = std::move(t.tangent);
  mu_ = std::move(t.grandmean);
  centre_ = points_.colwise().sum() / static_cast<double>(points_.rows());
  points_.rowwise() -= centre_;
  int offset = 0;
  for (const Matrix& g : groups) {
    offsets_.push_back(offset);
    sizes_.push_back(static_cast<int>(g.rows()));
    offset += static_cast<int>(g.rows());
  }
  const Eigen::Index n = points_.rows();
  // The distance table is built only for MPD and only up to 2048 specimens (2048 squared is the
  // limit). Only the lower triangle is computed, and each value is mirrored, so the table is
  // exactly symmetric.
  if (metric_ == DisparityMetric::MeanPairwiseDistance && n * n <= kMostTableEntries) {
    table_.resize(n, n);
    for (Eigen::Index a = 0; a < n; ++a) {
      table_(a, a) = 0.0;
      for (Eigen::Index b = 0; b < a; ++b) {
        table_(a, b) = table_(b, a) = (points_.row(a) - points_.row(b)).norm();
      }
    }
  }
}

// Stacks the groups' rows in their numbering order. The width comes from group 1, and there are
// zero columns when there are no groups.
Matrix allSpecimens(GroupsRef groups) {
  Eigen::Index n = 0;
  for (const Matrix& g : groups) n += g.rows();
  Matrix all(n, groups.empty() ? 0 : groups[0].cols());
  Eigen::Index row = 0;
  for (const Matrix& g : groups) {
    all.middleRows(row, g.rows()) = g;
    row += g.rows();
  }
  return all;
}

// First copies the load's points for every member. The re-estimate then runs on the members' raw
// rows. Only members whose rows differ in any number from the load's are fitted and projected
// again; the rest keep the copied points.
void RefittedPoints::refit(std::span<const int> members, Matrix& points) {
  drawn_.assign(members.begin(), members.end());
  rows_.resize(static_cast<Eigen::Index>(members.size()), all_.cols());
  for (std::size_t i = 0; i < members.size(); ++i) {
    rows_.row(static_cast<Eigen::Index>(i)) = all_.row(members[i]);
    points.row(members[i]) = fitted_.points().row(members[i]);
  }
  again_(drawn_, drawn_, rows_);
  changed_.clear();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (rows_.row(static_cast<Eigen::Index>(i)) != all_.row(members[i])) changed_.push_back(i);
  }
  // No estimate changed, so the copied points already stand.
  if (changed_.empty()) return;
  moved_.resize(static_cast<Eigen::Index>(changed_.size()), all_.cols());
  for (std::size_t j = 0; j < changed_.size(); ++j) {
    moved_.row(static_cast<Eigen::Index>(j)) = rows_.row(static_cast<Eigen::Index>(changed_[j]));
  }
  tangentPointsInto(moved_, fitted_.mu(), block_, projected_);
  for (std::size_t j = 0; j < changed_.size(); ++j) {
    // Taking off the load's centre puts the refitted points in the same frame as
    // FittedSpecimens::points.
    points.row(members[changed_[j]]) =
        projected_.row(static_cast<Eigen::Index>(j)) - fitted_.centre();
  }
}

GroupDisparities observedDisparities(const FittedSpecimens& s) {
  GroupDisparities out;
  out.metric = s.metric();
  out.landmarks = s.landmarks();
  out.sizes = s.sizes();
  const std::size_t count = out.sizes.size();
  std::vector<int> all(static_cast<std::size_t>(s.specimens()));
  // all is 0..N-1, so group(g, all) yields exactly group g's specimen numbers.
  std::iota(all.begin(), all.end(), 0);
  RowVector mean;
  out.disparity.resize(static_cast<Eigen::Index>(count));
  for (std::size_t g = 0; g < count; ++g) {
    out.disparity(static_cast<Eigen::Index>(g)) = s.disparity(s.group(g, all), mean);
  }
  out.total = s.disparity(all, mean);
  if (s.metric() != DisparityMetric::MeanPairwiseDistance) {
    // The points are already less the mean of them all.
    const double divisor = static_cast<double>(s.specimens()) -
                           (s.metric() == DisparityMetric::SumOfVariances ? 1.0 : 0.0);
    out.partial.resize(static_cast<Eigen::Index>(count));
    for (std::size_t g = 0; g < count; ++g) {
      double squares = 0.0;
      for (const int r : s.group(g, all)) squares += s.points().row(r).squaredNorm();
      out.partial(static_cast<Eigen::Index>(g)) = squares / divisor;
    }
  }
  return out;
}

GroupDisparities groupDisparities(GroupsRef groups, const RowRef& grandmean,
                                  DisparityMetric metric) {
  // Every group must have at least two specimens, since PV, SV and MPD each divide by n or n - 1
  // for a group.
  checkComparedGroups(groups, 2, kGroupComparison);
  return observedDisparities(FittedSpecimens(groups, grandmean, metric));
}

// A group with no file name is called "group N", numbered from 1.
std::string comparedGroupName(const std::vector<std::string>& names, std::size_t g) {
  return g < names.size() ? names[g] : "group " + std::to_string(g + 1);
}

// The widest of the first count names, and at least 4, the width of the "File" heading.
std::size_t groupNameWidth(const std::vector<std::string>& names, std::size_t count) {
  std::size_t width = 4;
  for (std::size_t g = 0; g < count; ++g) {
    width = std::max(width, comparedGroupName(names, g).size());
  }
  return width;
}

std::string disparityReportHead(const std::string& title, const std::vector<int>& sizes,
                                int landmarks, DisparityMetric metric,
                                const std::string& grandMeanUsed) {
  const int n = std::accumulate(sizes.begin(), sizes.end(), 0);
  std::string out =
      sprintf("%s: %i specimens in %i groups, %i landmarks\n", {title, n, sizes.size(), landmarks});
  out += "Grand mean: " + grandMeanUsed + "\n";
  out += "Each specimen is fitted onto the grand mean (partial Procrustes fit: unit size,\n"
         "turned onto it) and projected into the tangent space at it; the Procrustes\n"
         "distance of two specimens is the distance of their points there.\n";
  // Adds the sentence defining the chosen measure; a value outside the three adds nothing.
  switch (metric) {
    case DisparityMetric::ProcrustesVariance:
      out += "Disparity: Procrustes variance, the summed squared distances of a group's\n"
             "specimens to their mean, divided by their number n.\n";
      break;
    case DisparityMetric::SumOfVariances:
      out += "Disparity: sum of variances of the tangent coordinates, the summed squared\n"
             "distances of a group's specimens to their mean, divided by n - 1.\n";
      break;
    case DisparityMetric::MeanPairwiseDistance:
      out += "Disparity: mean pairwise Procrustes distance, over the n (n - 1) / 2 pairs of\n"
             "a group's specimens.\n";
      break;
  }
  return out;
}

}  // namespace morvane

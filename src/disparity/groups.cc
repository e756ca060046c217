// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/groups.h"

#include <cmath>
#include <string>

#include "platform/error.h"

namespace morvane {

void checkTwoGroups(Eigen::Index count, std::string_view what) {
  // For example, one loaded group gives "... needs at least two groups; 1 loaded".
  if (count < 2) {
    throw Error(std::string(what) + " needs at least two groups; " + std::to_string(count) +
                " loaded");
  }
}

void checkOneWidth(GroupsRef groups, std::string_view consequence) {
  // Each group is compared with group 1. The first one that differs is reported, numbered from 1,
  // followed by the consequence text.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    if (groups[i].cols() != groups[0].cols()) {
      throw Error("Group " + std::to_string(i + 1) + " has " + std::to_string(groups[i].cols()) +
                  " columns where group 1 has " + std::to_string(groups[0].cols()) + "; " +
                  std::string(consequence));
    }
  }
}

void checkSameLandmarks(GroupsRef groups) {
  checkOneWidth(groups, "all groups need the same landmarks");
}

void checkTwoSpecimens(GroupsRef groups, std::string_view what) {
  checkSpecimensPerGroup(groups, 2, what);
}

void checkSpecimensPerGroup(GroupsRef groups, int least, std::string_view what) {
  static const char* const kWords[] = {"zero", "one",   "two",   "three", "four", "five",
                                       "six",  "seven", "eight", "nine",  "ten"};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].rows() < least) {
      // Counts from zero to ten are spelled out as words; any other count is written in digits.
      // Only the first group that falls short is reported.
      const std::string count = least >= 0 && least <= 10 ? kWords[least] : std::to_string(least);
      throw Error(std::string(what) + " needs at least " + count +
                  " specimens in every group; group " + std::to_string(i + 1) + " has " +
                  std::to_string(groups[i].rows()));
    }
  }
}

void checkGroupsForMeans(GroupsRef groups, std::string_view what) {
  checkTwoGroups(static_cast<Eigen::Index>(groups.size()), what);
  checkTwoSpecimens(groups, what);
}

void checkGrandMeanWidth(const RowRef& grandmean, Eigen::Index width) {
  // The grand mean must have exactly as many numbers as a group row has columns.
  if (grandmean.size() != width) {
    throw Error("The grand mean has " + std::to_string(grandmean.size()) +
                " numbers where the groups have " + std::to_string(width) +
                ": compute or load the grand mean again");
  }
}

void checkTargets(GroupsRef groups, std::span<const double> targets) {
  // Extra targets are allowed; fewer targets than groups is refused.
  if (targets.size() < groups.size()) {
    throw Error("There are target sizes for " + std::to_string(targets.size()) + " groups, but " +
                std::to_string(groups.size()) + " groups are loaded");
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    checkSizesForRegression(groups[g], static_cast<int>(g + 1));
  }
}

void checkSizesForRegression(const MatrixRef& group, int g) {
  const Eigen::Index n = group.cols();
  // The last column holds the centroid size. !(s > 0) also rejects NaN, and isfinite rejects
  // infinity. A group with no columns skips this check.
  for (Eigen::Index i = 0; n > 0 && i < group.rows(); ++i) {
    const double s = group(i, n - 1);
    if (!(s > 0.0) || !std::isfinite(s)) {
      throw Error("Specimen " + std::to_string(i + 1) + " of group " + std::to_string(g) +
                  " has the centroid size " + std::to_string(s) +
                  "; sizes must be positive numbers to regress shape on log size");
    }
  }
  bool differ = false;
  // The loop stops at the first size that differs from the first specimen's. A group of zero or
  // one specimen, or with no columns, never sets differ and so is refused.
  for (Eigen::Index i = 1; n > 0 && i < group.rows() && !differ; ++i) {
    differ = group(i, n - 1) != group(0, n - 1);
  }
  if (!differ) {
    throw Error("The specimens of group " + std::to_string(g) +
                " are all of one centroid size, so shape cannot be regressed on size for it");
  }
}

ColVector logSizes(const MatrixRef& group) {
  const Eigen::Index n = group.cols();
  // Takes the natural log of the last column, which checkSizesForRegression has already required
  // to be positive.
  if (n == 0) throw Error("the data have no size column");
  ColVector t(group.rows());
  for (Eigen::Index i = 0; i < group.rows(); ++i) t(i) = std::log(group(i, n - 1));
  return t;
}

}  // namespace morvane

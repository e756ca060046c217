// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/specimen_rarefaction.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "disparity/bootstrap.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The name that opens this file's error messages: it is passed to checkComparedGroups and begins
// the size and value-count errors below.
constexpr const char* kRarefaction = "The specimen rarefaction of disparity";

// They are turned from the draws' rows into the sizes' columns this many rows
// at a time.
constexpr Eigen::Index kCopyRows = 64;

// The disparity of a set that grows one specimen at a time: Welford's updates
// of the mean and the sum of squares for the variances, a running sum of the
// pairs for MPD. After the first set of a size, add() allocates nothing.
class RunningDisparity {
 public:
  // Keeps only a reference, so the FittedSpecimens must outlive the accumulator. In
  // rarefySpecimens, fitted is declared before any replicate statistic is made.
  explicit RunningDisparity(const FittedSpecimens& s) : s_(s) {}

  // Starts an empty set and must run before each draw of a group. mean_ is zeroed at the points'
  // width, and added_ keeps its capacity, so a later draw of the same depth allocates nothing.
  void reset() {
    count_ = 0;
    squares_ = 0.0;
    pairs_ = 0.0;
    added_.clear();
    mean_.setZero(s_.points().cols());
  }

  // row is a row of s_.points() (numbered through all groups, as order holds it). For MPD each new
  // specimen adds its distances to every earlier one, so after m additions pairs_ sums all
  // m(m-1)/2 pairs. The variance metrics never touch added_.
  void add(int row) {
    ++count_;
    if (s_.metric() == DisparityMetric::MeanPairwiseDistance) {
      for (const int b : added_) pairs_ += s_.distance(row, b);
      added_.push_back(row);
      return;
    }
    // Welford's step: delta is taken against the old mean and dotted with the deviation from the
    // new one. In one dimension, values 1 then 3 give a mean of 1 and squares of 0, then delta 2,
    // mean 2 and squares 2 * (3 - 2) = 2, the summed squared deviation about 2.
    delta_ = s_.points().row(row) - mean_;
    mean_ += delta_ / static_cast<double>(count_);
    squares_ += delta_.dot(s_.points().row(row) - mean_);
  }

  // Needs at least two specimens added.
  double value() const {
    // The caller reads the value only at sizes from 2 up (the chosen sizes, or the common size of
    // at least three), so m - 1 is never zero there.
    const auto m = static_cast<double>(count_);
    switch (s_.metric()) {
      // The same sum of squares is divided by m for Procrustes variance and by m - 1 for the sum
      // of variances. For example, a sum of 2 from two specimens gives 1 and 2.
      case DisparityMetric::ProcrustesVariance: return squares_ / m;
      case DisparityMetric::SumOfVariances: return squares_ / (m - 1.0);
      case DisparityMetric::MeanPairwiseDistance: break;
    }
    // Reached only for MPD. The summed distances are divided by the number of pairs; with m = 3
    // the three distances are averaged.
    return pairs_ / (m * (m - 1.0) / 2.0);
  }

 private:
  const FittedSpecimens& s_;
  int count_ = 0;
  double squares_ = 0.0;
  double pairs_ = 0.0;
  std::vector<int> added_;
  RowVector mean_;
  RowVector delta_;
};

}  // namespace

// Refuses in order: groups (passed 3, the header's fewest specimens per group), then the draw
// count, then each size, then the number of values kept.
void checkSpecimenRarefaction(GroupsRef groups, int draws, std::span<const int> sizes) {
  checkComparedGroups(groups, 3, kRarefaction);
  if (draws < kFewestDraws || draws > kMostDraws) {
    throw Error(sprintf("The number of draws must be from %i to %i; got %i",
                        {kFewestDraws, kMostDraws, draws}));
  }
  // Sorted and repeats dropped so that a size asked for twice is counted once in width below; for
  // example, {5, 3, 5} becomes {3, 5}.
  std::vector<int> chosen(sizes.begin(), sizes.end());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  for (const int m : chosen) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // One list of sizes serves every group, so each size must fit every group; the error names
      // the first group (1-based) too small for the smallest failing size.
      if (m < 2 || m > groups[g].rows()) {
        throw Error(sprintf("%s cannot draw %i specimens of group %i, which has %i: sizes run "
                            "from 2 to a group's number of specimens",
                            {kRarefaction, m, g + 1, groups[g].rows()}));
      }
    }
  }

  // The values a draw keeps: per group one at each of its sizes (every size
  // from 3 unless chosen), then one at the common size.
  int width = 0;
  // Mirrors the layout rarefySpecimens builds. With no sizes chosen, a group of 10 takes sizes 3
  // to 10 (8 columns) plus one for the common size, 9 in all.
  for (const Matrix& g : groups) {
    width +=
        (chosen.empty() ? static_cast<int>(g.rows()) - 2 : static_cast<int>(chosen.size())) + 1;
  }
  // A rarefaction keeps every draw's value at every size, in the replicates' store.
  if (static_cast<long long>(draws) * width > kMostReplicateValues) {
    // The product above is formed in long long, so a large draw count times many columns is
    // compared without overflowing int.
    throw Error(sprintf("%s would keep %i values (%i draws at %i sizes over all groups), more "
                        "than %i: choose fewer draws or fewer sizes",
                        {kRarefaction, static_cast<double>(draws) * width, draws, width,
                         static_cast<double>(kMostReplicateValues)}));
  }
}

// Fits every specimen once, lays out one row of values per draw, fills the rows through
// runReplicates, then summarises each column into a mean and range and copies out the common-size
// columns.
SpecimenRarefaction rarefySpecimens(GroupsRef groups, const RowRef& grandmean,
                                    DisparityMetric metric, int draws, std::span<const int> sizes,
                                    std::uint64_t runSeed, const ReplicateProgress& progress,
                                    const Reestimate& again) {
  checkSpecimenRarefaction(groups, draws, sizes);
  // The check does not hand back its sorted list, so the same sort and de-duplication are done
  // again here.
  std::vector<int> chosen(sizes.begin(), sizes.end());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

  SpecimenRarefaction out;
  out.metric = metric;
  out.draws = draws;
  // Shared and only read by every replicate statistic, which captures it by reference; it must
  // stay alive until runReplicates returns.
  const FittedSpecimens fitted(groups, grandmean, metric);
  const GroupDisparities observed = observedDisparities(fitted);
  out.landmarks = observed.landmarks;
  out.groupSizes = observed.sizes;
  // groupSizes is never empty here, because the check has passed groups that can be compared, so
  // min_element has an element to return.
  out.commonSize = *std::min_element(out.groupSizes.begin(), out.groupSizes.end());

  // A draw's values: per group its sizes in order, then the common size.
  const std::size_t count = groups.size();
  out.curves.resize(count);
  std::vector<int> firstColumn(count);
  int width = 0;
  for (std::size_t g = 0; g < count; ++g) {
    RarefactionCurve& curve = out.curves[g];
    if (chosen.empty()) {
      // With no sizes chosen, every m from 3 to the group's own count is used; size 2 is then left
      // out.
      for (int m = 3; m <= out.groupSizes[g]; ++m) curve.sizes.push_back(m);
    } else {
      curve.sizes = chosen;
    }
    curve.observed = observed.disparity(static_cast<Eigen::Index>(g));
    // The group's first column in a draw's row. For example, two groups with sizes {3, 4} give
    // columns 0 and 1 plus the common size at 2 for group 0, and 3, 4 and 5 for group 1, a width
    // of 6.
    firstColumn[g] = width;
    width += static_cast<int>(curve.sizes.size()) + 1;
  }

  // The whole pool of specimens that RefittedPoints draws on; it is built only when estimates are
  // made again.
  const Matrix all = again ? allSpecimens(groups) : Matrix();
  // A factory, so each statistic gets its own working storage. order, running, mean, points and
  // refitted are init-captures reused over that statistic's draws, while out, fitted, firstColumn
  // and all are shared by reference and only read.
  const StatisticFactory make = [&] {
    return ReplicateStatistic([&, order = std::vector<int>(), running = RunningDisparity(fitted),
                               mean = RowVector(), points = again ? fitted.points() : Matrix(),
                               refitted = RefittedPoints(fitted, all, again)](
                                  Random& random, Eigen::Ref<RowVector> values) mutable {
      for (std::size_t g = 0; g < count; ++g) {
        const RarefactionCurve& curve = out.curves[g];
        const int n = out.groupSizes[g];
        // The shuffle goes only as deep as the largest size needed. For example, sizes up to 5
        // with a common size of 8 shuffle 8 positions.
        const int deepest = std::max(curve.sizes.back(), out.commonSize);
        order.resize(static_cast<std::size_t>(n));
        const Eigen::Index column = firstColumn[g];
        if (again) {
          // Each size's specimens have their estimates made again among
          // themselves, so each is measured on its own.
          shuffleFromBack(random, order, fitted.offsets()[g], deepest, [](int) {});
          // Each size takes the last m entries of order as its members, so one draw's sizes are
          // nested. The extra pass, j == sizes.size(), measures the common size.
          for (std::size_t j = 0; j <= curve.sizes.size(); ++j) {
            const int m = j < curve.sizes.size() ? curve.sizes[j] : out.commonSize;
            const std::span<const int> members =
                std::span<const int>(order).subspan(static_cast<std::size_t>(n - m));
            // Overwrites the members' rows in this statistic's own points with estimates made from
            // the complete specimens among the members, before they are measured.
            refitted.refit(members, points);
            values(column + static_cast<Eigen::Index>(j)) = fitted.disparity(members, mean, points);
          }
          // Skips the running path, which would measure the estimates made at load.
          continue;
        }
        // The set grows by one specimen per placed position, so each size's value costs only one
        // update, not a fresh measure of m specimens.
        running.reset();
        std::size_t next = 0;
        // The callback runs as position i is filled from the back, so m = n - i specimens are
        // placed so far. For example, n = 10 and i = 7 give m = 3.
        shuffleFromBack(random, order, fitted.offsets()[g], deepest, [&](int i) {
          running.add(order[static_cast<std::size_t>(i)]);
          const int m = n - i;
          // m rises by one per call and the sizes are ascending, so a single index walks them in
          // step; an m that is not a chosen size records nothing.
          if (next < curve.sizes.size() && curve.sizes[next] == m) {
            values(column + static_cast<Eigen::Index>(next)) = running.value();
            ++next;
          }
          // Not an else: when the common size is also a chosen size, both columns get the same
          // value.
          if (m == out.commonSize) {
            values(column + static_cast<Eigen::Index>(curve.sizes.size())) = running.value();
          }
        });
      }
    });
  };
  // R rows by width columns; row b holds draw b's values for every group.
  const Matrix values = runReplicates(draws, width, runSeed, make, progress);

  // Each size's mean and its range at the program's positions of the sorted
  // draws. Only the two positions are needed, so each is selected rather than
  // everything sorted.
  const auto lowest = static_cast<std::size_t>(lowerRangePosition(draws) - 1);
  const auto highest = static_cast<std::size_t>(upperRangePosition(draws) - 1);
  std::vector<double> sorted(static_cast<std::size_t>(draws));
  auto summarise = [&](const auto& column, double& mean, double& lower, double& upper) {
    // Summed in the draws' order, whatever the column's layout, so a size
    // and the common size that holds the same draws give the same mean.
    std::copy(column.begin(), column.end(), sorted.begin());
    mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(draws);
    const auto at = [&sorted](std::size_t i) { return sorted.begin() + static_cast<long>(i); };
    // The second selection searches only past lowest, where every value is at least the one at
    // lowest, so the first partition stays valid.
    std::nth_element(sorted.begin(), at(lowest), sorted.end());
    std::nth_element(at(lowest + 1), at(highest), sorted.end());
    lower = *at(lowest);
    upper = *at(highest);
  };
  out.common.resize(static_cast<Eigen::Index>(count));
  out.commonLower.resize(static_cast<Eigen::Index>(count));
  out.commonUpper.resize(static_cast<Eigen::Index>(count));
  for (std::size_t g = 0; g < count; ++g) {
    RarefactionCurve& curve = out.curves[g];
    const auto levels = static_cast<Eigen::Index>(curve.sizes.size());
    // The group's draws turned size by size, a block of draws at a time so
    // that both sides of the copy stay in the cache.
    curve.values.resize(draws, levels);
    for (Eigen::Index b = 0; b < draws; b += kCopyRows) {
      const Eigen::Index rows = std::min<Eigen::Index>(kCopyRows, draws - b);
      curve.values.middleRows(b, rows) = values.block(b, firstColumn[g], rows, levels);
    }
    curve.mean.resize(levels);
    curve.lower.resize(levels);
    curve.upper.resize(levels);
    for (Eigen::Index j = 0; j < levels; ++j) {
      summarise(curve.values.col(j), curve.mean(j), curve.lower(j), curve.upper(j));
    }
    const auto e = static_cast<Eigen::Index>(g);
    // The common-size column sits just after the group's sizes, at firstColumn + levels.
    summarise(values.col(firstColumn[g] + levels), out.common(e), out.commonLower(e),
              out.commonUpper(e));
  }
  // R x G: each group's common-size column copied whole, for the replicate panels.
  out.commonDraws.resize(draws, static_cast<Eigen::Index>(count));
  for (std::size_t g = 0; g < count; ++g) {
    const Eigen::Index levels = static_cast<Eigen::Index>(out.curves[g].sizes.size());
    out.commonDraws.col(static_cast<Eigen::Index>(g)) = values.col(firstColumn[g] + levels);
  }
  return out;
}

std::string specimenRarefactionReport(const SpecimenRarefaction& r,
                                      const std::vector<std::string>& names,
                                      const std::string& grandMeanUsed) {
  const std::size_t count = r.groupSizes.size();
  const std::size_t width = groupNameWidth(names, count);
  // Left-aligns each name in a field as wide as groupNameWidth gives, so the table's columns line
  // up.
  const std::string nameFormat = "%-" + std::to_string(width) + "s";

  std::string out = disparityReportHead("Specimen rarefaction of disparity", r.groupSizes,
                                        r.landmarks, r.metric, grandMeanUsed);
  out += sprintf("Each of %i draws takes a random order of a group's specimens and measures\n"
                 "its first m for every size m; the range is the 95 percent range of the\n"
                 "draws (positions %i and %i of them sorted).\n",
                 {r.draws, lowerRangePosition(r.draws), upperRangePosition(r.draws)});

  out += sprintf("\nAt the common size, %i specimens (the smallest group's)\n", {r.commonSize});
  out += "Group  Specimens  " + sprintf(nameFormat, {"File"}) +
         "  All specimens  Mean at common  Range\n";
  for (std::size_t g = 0; g < count; ++g) {
    const auto e = static_cast<Eigen::Index>(g);
    // Groups are numbered from 1 in the report.
    out += sprintf("%5i  %9i  ", {g + 1, r.groupSizes[g]}) +
           sprintf(nameFormat, {comparedGroupName(names, g)});
    out += sprintf("  %-13.6g  %-14.6g  %.6g to %.6g\n",
                   {r.curves[g].observed, r.common(e), r.commonLower(e), r.commonUpper(e)});
  }

  for (std::size_t g = 0; g < count; ++g) {
    const RarefactionCurve& c = r.curves[g];
    out += sprintf("\nGroup %i, %s: %i specimens, disparity %.6g\n",
                   {g + 1, comparedGroupName(names, g), r.groupSizes[g], c.observed});
    out += "    m  Mean          Range\n";
    for (std::size_t j = 0; j < c.sizes.size(); ++j) {
      const auto e = static_cast<Eigen::Index>(j);
      out +=
          sprintf("%5i  %-12.6g  %.6g to %.6g\n", {c.sizes[j], c.mean(e), c.lower(e), c.upper(e)});
    }
  }
  return out;
}

ReplicatePanels specimenRarefactionReplicates(const SpecimenRarefaction& r,
                                              const std::vector<std::string>& names) {
  ReplicatePanels out;
  out.run = "Specimen rarefaction of " + disparityMetricName(r.metric) + " to " +
            std::to_string(r.commonSize) + " specimens, " + std::to_string(r.draws) + " draws";
  // One panel per group, each showing its draws at the common size with that column's mean and
  // range.
  for (Eigen::Index g = 0; g < r.commonDraws.cols(); ++g) {
    out.panels.push_back(replicatePanel(comparedGroupName(names, static_cast<std::size_t>(g)) +
                                            " at " + std::to_string(r.commonSize) + " specimens",
                                        r.commonDraws.col(g), r.common(g), r.commonLower(g),
                                        r.commonUpper(g)));
  }
  return out;
}

}  // namespace morvane

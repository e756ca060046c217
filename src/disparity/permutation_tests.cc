// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/permutation_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "disparity/bootstrap.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// A permuted difference counts as reaching the observed one when it falls
// short by at most this fraction of the largest observed group disparity:
// enough for the rounding of sums taken in another order, far below any
// difference the data can show.
constexpr double kTieTolerance = 1e-12;

// Permutations run through the engine this many at a time, so that the
// values kept at once stay small however many are asked for.
constexpr int kChunk = 65536;
// The run seed of chunk c is runSeed + c times this (the golden-ratio step
// that splitmix64 counts with).
constexpr std::uint64_t kChunkSeedStep = 0x9e3779b97f4a7c15ULL;

}  // namespace

// Worked example: p = (0.01, 0.04, 0.03), m = 3. Sorted, these are 0.01, 0.03, 0.04. This gives 3
// × 0.01 = 0.03, then 2 × 0.03 = 0.06, then 1 × 0.04 = 0.04, raised to the running 0.06. The
// result is (0.03, 0.06, 0.06) in the input's places. An empty p gives an empty result.
RowVector holmAdjusted(const RowRef& p) {
  const Eigen::Index m = p.size();
  std::vector<Eigen::Index> order(static_cast<std::size_t>(m));
  std::iota(order.begin(), order.end(), Eigen::Index{0});
  // A stable sort keeps tied p-values in input order, so ties are adjusted in a fixed order.
  std::stable_sort(order.begin(), order.end(),
                   [&p](Eigen::Index a, Eigen::Index b) { return p(a) < p(b); });
  RowVector out(m);
  double running = 0.0;
  for (Eigen::Index i = 0; i < m; ++i) {
    const Eigen::Index j = order[static_cast<std::size_t>(i)];
    // The running maximum keeps adjusted values from decreasing along the sorted order, and the
    // min caps each factor times p at 1.
    running = std::max(running, std::min(1.0, static_cast<double>(m - i) * p(j)));
    out(j) = running;
  }
  return out;
}

void checkPairwiseDisparityTests(GroupsRef groups, int permutations) {
  checkComparedGroups(groups, 2, kGroupComparison);
  if (permutations < 1 || permutations > kMostPermutations) {
    throw Error(sprintf("The number of permutations must be from 1 to %i; got %i",
                        {kMostPermutations, permutations}));
  }
  // A chunk of permutations keeps one value for each group and permutation.
  const long long chunk = std::min(kChunk, permutations);
  const auto width = static_cast<int>(groups.size());
  if (chunk > mostReplicates(width)) {
    throw Error(sprintf("The permutation tests of %i groups can run at most %i permutations "
                        "(each keeps a value for every group, in a store of %i values); got %i: "
                        "ask for fewer permutations or compare fewer groups",
                        {static_cast<double>(width), static_cast<double>(mostReplicates(width)),
                         static_cast<double>(kMostReplicateValues), permutations}));
  }
}

DisparityTests pairwiseDisparityTests(GroupsRef groups, const RowRef& grandmean,
                                      DisparityMetric metric, int permutations,
                                      std::uint64_t runSeed, const ReplicateProgress& progress,
                                      const Reestimate& again) {
  // Everything is validated before any fitting, so a refused request costs nothing.
  checkPairwiseDisparityTests(groups, permutations);
  const FittedSpecimens fitted(groups, grandmean, metric);
  DisparityTests out;
  out.observed = observedDisparities(fitted);
  out.permutations = permutations;

  const auto count = static_cast<Eigen::Index>(groups.size());
  const RowVector& d = out.observed.disparity;
  // The tolerance scales with the largest observed group disparity. For example, a largest
  // disparity of 0.02 gives 2e-14; all-zero disparities give no tolerance.
  const double tie = kTieTolerance * d.maxCoeff();
  // Only entries with g < h are counted, and the later loops read only those.
  Matrix reached = Matrix::Zero(count, count);  // #(|d*| >= |d|), upper triangle

  // One permutation: the specimens dealt out to the groups in a random order,
  // each group's disparity of what it got (its estimates made again first).
  const Matrix all = again ? allSpecimens(groups) : Matrix();
  // Each statistic the factory makes owns its own order, mean, points and refit buffers, mutated
  // on every call, while fitted, all and again are shared by reference and only read.
  const StatisticFactory make = [&fitted, &all, &again] {
    return ReplicateStatistic(
        [&fitted, &again, order = std::vector<int>(static_cast<std::size_t>(fitted.specimens())),
         mean = RowVector(), points = again ? fitted.points() : Matrix(),
         refitted = RefittedPoints(fitted, all, again)](Random& random,
                                                        Eigen::Ref<RowVector> values) mutable {
          // The order is shuffled afresh on each permutation. Each group then takes its members
          // from it through fitted.group, so group sizes stay as loaded.
          shuffleFromBack(random, order, 0, static_cast<int>(order.size()) - 1, [](int) {});
          for (std::size_t g = 0; g < fitted.sizes().size(); ++g) {
            const std::span<const int> members = fitted.group(g, order);
            if (again) {
              // The members' points are refitted before measuring, and the disparity is taken from
              // those refitted points instead of the load's fit.
              refitted.refit(members, points);
              values(static_cast<Eigen::Index>(g)) = fitted.disparity(members, mean, points);
            } else {
              values(static_cast<Eigen::Index>(g)) = fitted.disparity(members, mean);
            }
          }
        });
  };

  int done = 0;
  // Example: 150000 permutations run as chunks of 65536, 65536 and 18928, seeded with runSeed plus
  // 0, 1 and 2 steps. A chunk's draws therefore depend only on its index.
  for (int start = 0; start < permutations; start += kChunk) {
    const int size = std::min(kChunk, permutations - start);
    const std::uint64_t seed =
        runSeed + static_cast<std::uint64_t>(start / kChunk) * kChunkSeedStep;
    ReplicateProgress chunkProgress;
    if (progress) {
      // Turns the engine's count within a chunk into a count over the whole run. It also records
      // that count in done for the cancellation message.
      chunkProgress = [&](int chunkDone, int) {
        done = start + chunkDone;
        return progress(done, permutations);
      };
    }
    Matrix values;
    try {
      values = runReplicates(size, static_cast<int>(count), seed, make, chunkProgress);
    } catch (const Cancelled&) {
      throw Cancelled("Cancelled after " + std::to_string(done) + " of " +
                      std::to_string(permutations) + " permutations: no report, nothing changed");
    }
    // Only the first chunk's values are kept, so permuted has at most 65536 rows however many
    // permutations run.
    if (start == 0) out.permuted = values;
    for (Eigen::Index b = 0; b < values.rows(); ++b) {
      for (Eigen::Index g = 0; g < count; ++g) {
        for (Eigen::Index h = g + 1; h < count; ++h) {
          // Example: observed |d| = 0.005 and tie 2e-14. A permuted |d*| of 0.005 - 1e-14, a
          // rounding of the same sum, still counts as reaching it.
          if (std::abs(values(b, g) - values(b, h)) >= std::abs(d(g) - d(h)) - tie) {
            reached(g, h) += 1.0;
          }
        }
      }
    }
  }

  const Eigen::Index pairs = count * (count - 1) / 2;
  RowVector raw(pairs);
  for (Eigen::Index g = 0, k = 0; g < count; ++g) {
    for (Eigen::Index h = g + 1; h < count; ++h, ++k) {
      // Example: with P = 999 and 49 permutations reaching |d|, p = 50 / 1000 = 0.05, so p is
      // never 0. Pairs are numbered row by row over the upper triangle, (0,1), (0,2) through
      // (1,2), and the fill loop below walks them in the same order.
      raw(k) = (1.0 + reached(g, h)) / (static_cast<double>(permutations) + 1.0);
    }
  }
  // The adjustment runs over every pair at once, so its factor is the number of pairs and not the
  // number of groups.
  const RowVector adjusted = holmAdjusted(raw);
  const double none = std::numeric_limits<double>::quiet_NaN();
  out.difference.resize(count, count);
  // Diagonal p-values stay NaN, since a group is never tested against itself.
  out.p = Matrix::Constant(count, count, none);
  out.holm = Matrix::Constant(count, count, none);
  for (Eigen::Index g = 0, k = 0; g < count; ++g) {
    out.difference(g, g) = 0.0;
    for (Eigen::Index h = g + 1; h < count; ++h, ++k) {
      out.difference(g, h) = d(g) - d(h);
      out.difference(h, g) = d(h) - d(g);
      out.p(g, h) = out.p(h, g) = raw(k);
      out.holm(g, h) = out.holm(h, g) = adjusted(k);
    }
  }
  return out;
}

std::string disparityTestsReport(const DisparityTests& r, const std::vector<std::string>& names,
                                 const std::string& grandMeanUsed) {
  const GroupDisparities& o = r.observed;
  const std::size_t count = o.sizes.size();
  const std::size_t width = groupNameWidth(names, count);
  const std::string nameFormat = "%-" + std::to_string(width) + "s";
  // Partial disparities exist only when the observed results carry them, and that switches both
  // the header line and each row's layout.
  const bool partial = o.partial.size() > 0;

  std::string out = disparityReportHead("Comparison of disparity among groups", o.sizes,
                                        o.landmarks, o.metric, grandMeanUsed);
  if (partial) {
    out += "Partial disparity: a group's summed squared distances to the mean of all\n"
           "specimens, divided as the disparity of all specimens is; they add up to it.\n";
  }
  out += "\nGroup  Specimens  " + sprintf(nameFormat, {"File"});
  out += partial ? "  Disparity     Partial disparity\n" : "  Disparity\n";
  for (std::size_t g = 0; g < count; ++g) {
    const auto e = static_cast<Eigen::Index>(g);
    out += sprintf("%5i  %9i  ", {g + 1, o.sizes[g]}) +
           sprintf(nameFormat, {comparedGroupName(names, g)});
    out += partial ? sprintf("  %-12.6g  %.6g\n", {o.disparity(e), o.partial(e)})
                   : sprintf("  %.6g\n", {o.disparity(e)});
  }
  // The All row sums the group sizes and shows the disparity of all specimens, with the summed
  // partials, which add up to it.
  out += sprintf("  All  %9i  ", {std::accumulate(o.sizes.begin(), o.sizes.end(), 0)}) +
         sprintf(nameFormat, {""});
  out += partial ? sprintf("  %-12.6g  %.6g\n", {o.total, o.partial.sum()})
                 : sprintf("  %.6g\n", {o.total});

  out += "\nDifferences in disparity, row group less column group\n     ";
  // Columns are numbered from 1 to match the group numbers in the rows.
  for (std::size_t h = 0; h < count; ++h) out += sprintf("  %11i", {h + 1});
  out += "\n";
  for (std::size_t g = 0; g < count; ++g) {
    out += sprintf("%5i", {g + 1});
    for (std::size_t h = 0; h < count; ++h) {
      out += sprintf("  %11.4g",
                     {r.difference(static_cast<Eigen::Index>(g), static_cast<Eigen::Index>(h))});
    }
    out += "\n";
  }

  const std::size_t pairs = count * (count - 1) / 2;
  out += sprintf("\nPairwise permutation tests: %i permutations of the specimens among all\n"
                 "groups, each group keeping its size. p = (1 + permutations with |d*| >= |d|)\n"
                 "/ (permutations + 1); a |d*| short of |d| by at most 1e-12 times the largest\n"
                 "group disparity counts as reaching it (rounding). Holm's adjustment is over\n"
                 "%s.\n",
                 {r.permutations,
                  pairs == 1 ? std::string("the one pair") : sprintf("all %i pairs", {pairs})});
  out += "Groups    |d|           p           Holm p\n";
  for (std::size_t g = 0; g < count; ++g) {
    for (std::size_t h = g + 1; h < count; ++h) {
      const auto a = static_cast<Eigen::Index>(g), b = static_cast<Eigen::Index>(h);
      out += sprintf("%3i - %-3i %-12.6g  %-10.4g  %.4g\n",
                     {g + 1, h + 1, std::abs(r.difference(a, b)), r.p(a, b), r.holm(a, b)});
    }
  }
  return out;
}

ReplicatePanels disparityTestsReplicates(const DisparityTests& r,
                                         const std::vector<std::string>& names) {
  ReplicatePanels out;
  // When P exceeds the kept rows, the run's title says that only the first of them are shown.
  const Eigen::Index kept = r.permuted.rows();
  out.run = "Permutation tests of " + disparityMetricName(r.observed.metric) + ", " +
            (kept < r.permutations ? "the first " + std::to_string(kept) + " of " : "") +
            std::to_string(r.permutations) + " permutations";
  const Eigen::Index count = r.permuted.cols();
  for (Eigen::Index g = 0; g < count; ++g) {
    for (Eigen::Index h = g + 1; h < count; ++h) {
      // Each panel's values are the |d*| of the kept permutations for its pair, shown against the
      // observed |d| with no range.
      const ColVector differences = (r.permuted.col(g) - r.permuted.col(h)).cwiseAbs();
      out.panels.push_back(
          replicatePanel(comparedGroupName(names, static_cast<std::size_t>(g)) + " vs " +
                             comparedGroupName(names, static_cast<std::size_t>(h)) +
                             "\n|difference|, p = " + sprintf("%.3g", {r.p(g, h)}),
                         differences, std::abs(r.difference(g, h))));
    }
  }
  return out;
}

}  // namespace morvane

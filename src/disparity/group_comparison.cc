#include "disparity/group_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "disparity/tangent_coordinates.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

constexpr const char* kComparison = "The comparison of disparity among groups";
constexpr const char* kRarefaction = "The specimen rarefaction of disparity";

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

// A rarefaction keeps every draw's value at every size; at most this many.
constexpr long long kMostRarefactionValues = 1LL << 25;
// They are turned from the draws' rows into the sizes' columns this many rows
// at a time.
constexpr Eigen::Index kCopyRows = 64;

// Mean pairwise distances read a table of all distances when it has at most
// this many entries (32 MB), and compute each distance afresh otherwise.
constexpr Eigen::Index kMostTableEntries = 4'194'304;

void checkGroups(GroupsRef groups, int leastSpecimens, const char* what) {
  checkTwoGroups(static_cast<Eigen::Index>(groups.size()), what);
  checkLandmarkRows(groups, what);
  checkSpecimensPerGroup(groups, leastSpecimens, what);
}

// The specimens of every group on the tangent plane at the grand mean, less
// their mean point (which leaves every distance as it is and keeps sums of
// squares small), with what every measure of disparity needs from them.
class FittedSpecimens {
 public:
  FittedSpecimens(GroupsRef groups, const RowRef& grandmean, DisparityMetric metric)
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

  DisparityMetric metric() const { return metric_; }
  int specimens() const { return static_cast<int>(points_.rows()); }
  int landmarks() const { return static_cast<int>(points_.cols() / 2); }
  const std::vector<int>& sizes() const { return sizes_; }
  const std::vector<int>& offsets() const { return offsets_; }
  const Matrix& points() const { return points_; }
  // The grand mean the specimens were fitted onto (centred, unit size), and
  // the mean point taken off every point.
  const RowVector& mu() const { return mu_; }
  const RowVector& centre() const { return centre_; }

  // |t_a - t_b|, from the table when there is one (which holds the same
  // expression's values, so the two routes agree to the last bit).
  double distance(int a, int b) const {
    return table_.size() > 0 ? table_(a, b) : (points_.row(a) - points_.row(b)).norm();
  }

  // The disparity of the specimens in rows (at least two), mean a 2k buffer.
  // The variances go in two passes (the mean first), the pairs in the order
  // RunningDisparity adds them.
  double disparity(std::span<const int> rows, RowVector& mean) const {
    return disparityOf(rows, mean, points_, [this](int a, int b) { return distance(a, b); });
  }
  // The same with the points of points (N x 2k) in place of the specimens'
  // own (the table unused).
  double disparity(std::span<const int> rows, RowVector& mean, const Matrix& points) const {
    return disparityOf(rows, mean, points,
                       [&points](int a, int b) { return (points.row(a) - points.row(b)).norm(); });
  }

  // The specimens of group g.
  std::span<const int> group(std::size_t g, const std::vector<int>& all) const {
    return std::span<const int>(all).subspan(static_cast<std::size_t>(offsets_[g]),
                                             static_cast<std::size_t>(sizes_[g]));
  }

 private:
  template <class Distance>
  double disparityOf(std::span<const int> rows, RowVector& mean, const Matrix& points,
                     Distance distance) const {
    const auto m = static_cast<double>(rows.size());
    if (metric_ == DisparityMetric::MeanPairwiseDistance) {
      double sum = 0.0;
      for (std::size_t a = 1; a < rows.size(); ++a) {
        for (std::size_t b = 0; b < a; ++b) sum += distance(rows[a], rows[b]);
      }
      return sum / (m * (m - 1.0) / 2.0);
    }
    mean.setZero(points.cols());
    for (const int r : rows) mean += points.row(r);
    mean /= m;
    double squares = 0.0;
    for (const int r : rows) squares += (points.row(r) - mean).squaredNorm();
    return squares / (metric_ == DisparityMetric::ProcrustesVariance ? m : m - 1.0);
  }

  DisparityMetric metric_;
  RowVector mu_;
  RowVector centre_;
  Matrix points_;  // N x 2k
  std::vector<int> offsets_;
  std::vector<int> sizes_;
  Matrix table_;  // N x N distances, or empty
};

// The disparity of a set that grows one specimen at a time: Welford's updates
// of the mean and the sum of squares for the variances, a running sum of the
// pairs for MPD. After the first set of a size, add() allocates nothing.
class RunningDisparity {
 public:
  explicit RunningDisparity(const FittedSpecimens& s) : s_(s) {}

  void reset() {
    count_ = 0;
    squares_ = 0.0;
    pairs_ = 0.0;
    added_.clear();
    mean_.setZero(s_.points().cols());
  }

  void add(int row) {
    ++count_;
    if (s_.metric() == DisparityMetric::MeanPairwiseDistance) {
      for (const int b : added_) pairs_ += s_.distance(row, b);
      added_.push_back(row);
      return;
    }
    delta_ = s_.points().row(row) - mean_;
    mean_ += delta_ / static_cast<double>(count_);
    squares_ += delta_.dot(s_.points().row(row) - mean_);
  }

  // Needs at least two specimens added.
  double value() const {
    const auto m = static_cast<double>(count_);
    switch (s_.metric()) {
      case DisparityMetric::ProcrustesVariance: return squares_ / m;
      case DisparityMetric::SumOfVariances: return squares_ / (m - 1.0);
      case DisparityMetric::MeanPairwiseDistance: break;
    }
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

// Every specimen's row, group after group, as the specimens are numbered.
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

// The points of a set of specimens whose landmarks estimated at load are
// estimated again from the set's own complete specimens: the load's points,
// those of the specimens whose estimates changed fitted and projected afresh.
class RefittedPoints {
 public:
  RefittedPoints(const FittedSpecimens& fitted, const Matrix& all, const Reestimate& again)
      : fitted_(fitted), all_(all), again_(again) {}

  // The rows of points (N x 2k) of the specimens in members.
  void refit(std::span<const int> members, Matrix& points) {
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
    if (changed_.empty()) return;
    moved_.resize(static_cast<Eigen::Index>(changed_.size()), all_.cols());
    for (std::size_t j = 0; j < changed_.size(); ++j) {
      moved_.row(static_cast<Eigen::Index>(j)) = rows_.row(static_cast<Eigen::Index>(changed_[j]));
    }
    tangentPointsInto(moved_, fitted_.mu(), block_, projected_);
    for (std::size_t j = 0; j < changed_.size(); ++j) {
      points.row(members[changed_[j]]) =
          projected_.row(static_cast<Eigen::Index>(j)) - fitted_.centre();
    }
  }

 private:
  const FittedSpecimens& fitted_;
  const Matrix& all_;
  const Reestimate& again_;
  std::vector<Eigen::Index> drawn_;
  std::vector<std::size_t> changed_;
  Matrix rows_, moved_, block_, projected_;
};

// order (n values) made 0..n-1 (shifted by first), then the first `steps`
// steps of the Fisher-Yates shuffle that Random::permutation takes, from the
// back: afterwards the last `steps` entries are a uniform random draw without
// replacement, in random order, and with steps = n - 1 the whole is a uniform
// permutation. each(i) is called after position i is settled.
template <class Each>
void shuffleFromBack(Random& random, std::vector<int>& order, int first, int steps, Each each) {
  const int n = static_cast<int>(order.size());
  std::iota(order.begin(), order.end(), first);
  for (int i = n - 1; i >= n - steps; --i) {
    if (i > 0) {
      std::swap(order[static_cast<std::size_t>(i)],
                order[static_cast<std::size_t>(random.index(i + 1))]);
    }
    each(i);
  }
}

GroupDisparities observedDisparities(const FittedSpecimens& s) {
  GroupDisparities out;
  out.metric = s.metric();
  out.landmarks = s.landmarks();
  out.sizes = s.sizes();
  const std::size_t count = out.sizes.size();
  std::vector<int> all(static_cast<std::size_t>(s.specimens()));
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

}  // namespace

GroupDisparities groupDisparities(GroupsRef groups, const RowRef& grandmean,
                                  DisparityMetric metric) {
  checkGroups(groups, 2, kComparison);
  return observedDisparities(FittedSpecimens(groups, grandmean, metric));
}

RowVector holmAdjusted(const RowRef& p) {
  const Eigen::Index m = p.size();
  std::vector<Eigen::Index> order(static_cast<std::size_t>(m));
  std::iota(order.begin(), order.end(), Eigen::Index{0});
  std::stable_sort(order.begin(), order.end(),
                   [&p](Eigen::Index a, Eigen::Index b) { return p(a) < p(b); });
  RowVector out(m);
  double running = 0.0;
  for (Eigen::Index i = 0; i < m; ++i) {
    const Eigen::Index j = order[static_cast<std::size_t>(i)];
    running = std::max(running, std::min(1.0, static_cast<double>(m - i) * p(j)));
    out(j) = running;
  }
  return out;
}

DisparityTests compareDisparities(GroupsRef groups, const RowRef& grandmean,
                                  DisparityMetric metric, int permutations,
                                  std::uint64_t runSeed, const ReplicateProgress& progress,
                                  const Reestimate& again) {
  checkGroups(groups, 2, kComparison);
  if (permutations < 1 || permutations > kMostPermutations) {
    throw Error(sprintf("The number of permutations must be from 1 to %i; got %i",
                        {kMostPermutations, permutations}));
  }
  const FittedSpecimens fitted(groups, grandmean, metric);
  DisparityTests out;
  out.observed = observedDisparities(fitted);
  out.permutations = permutations;

  const auto count = static_cast<Eigen::Index>(groups.size());
  const RowVector& d = out.observed.disparity;
  const double tie = kTieTolerance * d.maxCoeff();
  Matrix reached = Matrix::Zero(count, count);  // #(|d*| >= |d|), upper triangle

  // One permutation: the specimens dealt out to the groups in a random order,
  // each group's disparity of what it got (its estimates made again first).
  const Matrix all = again ? allSpecimens(groups) : Matrix();
  const StatisticFactory make = [&fitted, &all, &again] {
    return ReplicateStatistic(
        [&fitted, &again, order = std::vector<int>(static_cast<std::size_t>(fitted.specimens())),
         mean = RowVector(), points = again ? fitted.points() : Matrix(),
         refitted = RefittedPoints(fitted, all, again)](Random& random,
                                                        Eigen::Ref<RowVector> values) mutable {
          shuffleFromBack(random, order, 0, static_cast<int>(order.size()) - 1, [](int) {});
          for (std::size_t g = 0; g < fitted.sizes().size(); ++g) {
            const std::span<const int> members = fitted.group(g, order);
            if (again) {
              refitted.refit(members, points);
              values(static_cast<Eigen::Index>(g)) = fitted.disparity(members, mean, points);
            } else {
              values(static_cast<Eigen::Index>(g)) = fitted.disparity(members, mean);
            }
          }
        });
  };

  int done = 0;
  for (int start = 0; start < permutations; start += kChunk) {
    const int size = std::min(kChunk, permutations - start);
    const std::uint64_t seed =
        runSeed + static_cast<std::uint64_t>(start / kChunk) * kChunkSeedStep;
    ReplicateProgress chunkProgress;
    if (progress) {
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
                      std::to_string(permutations) +
                      " permutations: no report, nothing changed");
    }
    if (start == 0) out.permuted = values;
    for (Eigen::Index b = 0; b < values.rows(); ++b) {
      for (Eigen::Index g = 0; g < count; ++g) {
        for (Eigen::Index h = g + 1; h < count; ++h) {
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
      raw(k) = (1.0 + reached(g, h)) / (static_cast<double>(permutations) + 1.0);
    }
  }
  const RowVector adjusted = holmAdjusted(raw);
  const double none = std::numeric_limits<double>::quiet_NaN();
  out.difference.resize(count, count);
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

SpecimenRarefaction rarefySpecimens(GroupsRef groups, const RowRef& grandmean,
                                    DisparityMetric metric, int draws, std::span<const int> sizes,
                                    std::uint64_t runSeed, const ReplicateProgress& progress,
                                    const Reestimate& again) {
  checkGroups(groups, 3, kRarefaction);
  if (draws < kFewestDraws || draws > kMostDraws) {
    throw Error(sprintf("The number of draws must be from %i to %i; got %i",
                        {kFewestDraws, kMostDraws, draws}));
  }
  std::vector<int> chosen(sizes.begin(), sizes.end());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  for (const int m : chosen) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (m < 2 || m > groups[g].rows()) {
        throw Error(sprintf("%s cannot draw %i specimens of group %i, which has %i: sizes run "
                            "from 2 to a group's number of specimens",
                            {kRarefaction, m, g + 1, groups[g].rows()}));
      }
    }
  }

  SpecimenRarefaction out;
  out.metric = metric;
  out.draws = draws;
  const FittedSpecimens fitted(groups, grandmean, metric);
  const GroupDisparities observed = observedDisparities(fitted);
  out.landmarks = observed.landmarks;
  out.groupSizes = observed.sizes;
  out.commonSize = *std::min_element(out.groupSizes.begin(), out.groupSizes.end());

  // A draw's values: per group its sizes in order, then the common size.
  const std::size_t count = groups.size();
  out.curves.resize(count);
  std::vector<int> firstColumn(count);
  int width = 0;
  for (std::size_t g = 0; g < count; ++g) {
    RarefactionCurve& curve = out.curves[g];
    if (chosen.empty()) {
      for (int m = 3; m <= out.groupSizes[g]; ++m) curve.sizes.push_back(m);
    } else {
      curve.sizes = chosen;
    }
    curve.observed = observed.disparity(static_cast<Eigen::Index>(g));
    firstColumn[g] = width;
    width += static_cast<int>(curve.sizes.size()) + 1;
  }
  if (static_cast<long long>(draws) * width > kMostRarefactionValues) {
    throw Error(sprintf("%s would keep %i values (%i draws at %i sizes over all groups), more "
                        "than %i: choose fewer draws or fewer sizes",
                        {kRarefaction, static_cast<double>(draws) * width, draws, width,
                         static_cast<double>(kMostRarefactionValues)}));
  }

  const Matrix all = again ? allSpecimens(groups) : Matrix();
  const StatisticFactory make = [&] {
    return ReplicateStatistic([&, order = std::vector<int>(), running = RunningDisparity(fitted),
                               mean = RowVector(), points = again ? fitted.points() : Matrix(),
                               refitted = RefittedPoints(fitted, all, again)](
                                  Random& random, Eigen::Ref<RowVector> values) mutable {
      for (std::size_t g = 0; g < count; ++g) {
        const RarefactionCurve& curve = out.curves[g];
        const int n = out.groupSizes[g];
        const int deepest = std::max(curve.sizes.back(), out.commonSize);
        order.resize(static_cast<std::size_t>(n));
        const Eigen::Index column = firstColumn[g];
        if (again) {
          // Each size's specimens have their estimates made again among
          // themselves, so each is measured on its own.
          shuffleFromBack(random, order, fitted.offsets()[g], deepest, [](int) {});
          for (std::size_t j = 0; j <= curve.sizes.size(); ++j) {
            const int m = j < curve.sizes.size() ? curve.sizes[j] : out.commonSize;
            const std::span<const int> members =
                std::span<const int>(order).subspan(static_cast<std::size_t>(n - m));
            refitted.refit(members, points);
            values(column + static_cast<Eigen::Index>(j)) = fitted.disparity(members, mean, points);
          }
          continue;
        }
        running.reset();
        std::size_t next = 0;
        shuffleFromBack(random, order, fitted.offsets()[g], deepest, [&](int i) {
          running.add(order[static_cast<std::size_t>(i)]);
          const int m = n - i;
          if (next < curve.sizes.size() && curve.sizes[next] == m) {
            values(column + static_cast<Eigen::Index>(next)) = running.value();
            ++next;
          }
          if (m == out.commonSize) {
            values(column + static_cast<Eigen::Index>(curve.sizes.size())) = running.value();
          }
        });
      }
    });
  };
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
    summarise(values.col(firstColumn[g] + levels), out.common(e), out.commonLower(e),
              out.commonUpper(e));
  }
  out.commonDraws.resize(draws, static_cast<Eigen::Index>(count));
  for (std::size_t g = 0; g < count; ++g) {
    const Eigen::Index levels = static_cast<Eigen::Index>(out.curves[g].sizes.size());
    out.commonDraws.col(static_cast<Eigen::Index>(g)) = values.col(firstColumn[g] + levels);
  }
  return out;
}

}  // namespace morvane

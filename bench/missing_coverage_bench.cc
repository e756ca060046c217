// SPDX-License-Identifier: GPL-3.0-or-later
// Missing landmarks estimated again inside every bootstrap replicate: what it
// costs, and what it does to the bootstrap's 95 percent range.
//
// Speed (BM_BootMeansMissing). The bootstrap of the group means, 1000
// replicates on one thread, on the six ape groups with one specimen in ten of
// each group (at least one) missing 1 to 3 landmarks at random, the groups
// completed once by the method: reestimate=0 lets the estimates of the load
// stand in every replicate, reestimate=1 makes them again in every replicate
// from the complete specimens it drew. Both methods face the same removals.
// The ratio of the two times is what re-estimation costs.
//
// Coverage (BM_RangeCoverage, run once). A population of known disparity:
// bench::synthetic's shape of 8 landmarks with independent isotropic normal
// noise of standard deviation 0.05 (the shape's radius is about 1) on every
// landmark. The disparity the bootstrap's range is meant to cover is the
// population's own: the mean squared full Procrustes distance of a specimen
// to the population's mean shape, which the one-group disparity of one very
// large sample (100,000 specimens) gives to well within the spread of a
// sample of 30. (The mean of the statistic over 10,000 samples of 30 is what
// the estimator gives on average, not the quantity of interest; it is
// reported beside it as mean_disparity_n30, so any bias of the estimator
// shows.) Then 200 seeded data sets of 30 specimens; in each, a share of the
// specimens (the argument, in percent) loses 2 or 3 landmarks and the set is
// completed once by the spline. Each set gets three bootstrap ranges of the
// one-group disparity, 1000 replicates on every core:
//   complete  the data before the landmarks were removed;
//   once      the completed data, the estimates of the load standing;
//   again     the completed data, the estimates made again in every replicate.
// Counters per kind: cover_* the fraction of ranges holding the true value
// (with 200 sets a true 0.95 comes out within about +-0.03), below_* the
// fraction lying wholly below it, width_* the mean width of the ranges; and
// true_disparity, mean_disparity_n30, observed_complete and observed_estimated
// (the mean observed disparity before removal and after the estimation).
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run
// missing_coverage_bench --benchmark_counters_tabular=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_support.h"
#include "disparity/bootstrap.h"
#include "disparity/grand_mean.h"
#include "disparity/mean_disparity.h"
#include "disparity/permutation_tests.h"
#include "disparity/specimen_rarefaction.h"
#include "morphospace/one_group.h"
#include "splines/missing_landmarks.h"

namespace morvane {
namespace {

using bench::measure;

constexpr std::uint64_t kSeed = 1;

// x with `specimens` of its rows, chosen at random, each losing between
// fewest and most of its landmarks (distinct, at random): NaN in x and y.
Matrix withMissing(Matrix x, int specimens, int fewest, int most, std::mt19937_64& random) {
  const int n = static_cast<int>(x.rows());
  const int k = static_cast<int>(x.cols() - 1) / 2;
  std::vector<int> rows(static_cast<std::size_t>(n)), landmarks(static_cast<std::size_t>(k));
  std::iota(rows.begin(), rows.end(), 0);
  std::shuffle(rows.begin(), rows.end(), random);
  std::uniform_int_distribution<int> lost(fewest, most);
  for (int s = 0; s < specimens; ++s) {
    std::iota(landmarks.begin(), landmarks.end(), 0);
    std::shuffle(landmarks.begin(), landmarks.end(), random);
    for (int l = lost(random); l > 0; --l) {
      const int lm = landmarks[static_cast<std::size_t>(l - 1)];
      x(rows[static_cast<std::size_t>(s)], 2 * lm) = std::numeric_limits<double>::quiet_NaN();
      x(rows[static_cast<std::size_t>(s)], 2 * lm + 1) = std::numeric_limits<double>::quiet_NaN();
    }
  }
  return x;
}

// ---- speed ---------------------------------------------------------------------

// The ape groups with their landmarks removed and estimated once, and how
// each is estimated again in a replicate.
struct ApeStudy {
  std::vector<Matrix> groups;
  std::vector<Reestimate> again;
};

ApeStudy apesWithMissing(EstimationMethod method) {
  std::mt19937_64 random(kSeed);  // the same removals for both methods
  ApeStudy study;
  for (const Matrix& group : bench::apeGroups()) {
    const int n = static_cast<int>(group.rows());
    const Matrix x = withMissing(group, std::max(1, (n + 5) / 10), 1, 3, random);
    CompletedGroup done = completeGroup(x, method, Matrix(), "apes");
    study.again.push_back(replicateEstimation(done.rows, done.estimated, method));
    study.groups.push_back(std::move(done.rows));
  }
  return study;
}

// Arguments: method (0 spline, 1 regression), reestimate (0 or 1).
void BM_BootMeansMissing(benchmark::State& state) {
  static const ApeStudy spline = apesWithMissing(EstimationMethod::ThinPlateSpline);
  static const ApeStudy regression = apesWithMissing(EstimationMethod::Regression);
  const auto method = state.range(0) == 0 ? EstimationMethod::ThinPlateSpline
                                          : EstimationMethod::Regression;
  const ApeStudy& study = state.range(0) == 0 ? spline : regression;
  const bool again = state.range(1) == 1;
  // Grand mean of kind 1: replaced by the consensus of the means, so zeros do.
  const RowVector grandmean = RowVector::Zero(study.groups[0].cols());
  const std::span<const Reestimate> reestimates = again ? std::span<const Reestimate>(study.again)
                                                        : std::span<const Reestimate>();
  setReplicateThreads(1);
  measure(state, [&] {
    benchmark::DoNotOptimize(
        bootstrapGroupMeans(study.groups, grandmean, 1, 1000, kSeed, {}, reestimates));
  });
  state.SetLabel(estimationMethodName(method) + (again ? ", estimated again" : ", estimated once"));
}
BENCHMARK(BM_BootMeansMissing)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"method", "reestimate"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The comparisons of the groups on the same study (spline): 999 permutations,
// and a specimen rarefaction of 1000 draws at every size. Argument
// reestimate (0 or 1). Every specimen is numbered through the groups, so the
// re-estimation of them all is one over the groups pooled.
void BM_ComparisonsMissing(benchmark::State& state) {
  static const ApeStudy study = apesWithMissing(EstimationMethod::ThinPlateSpline);
  static const Reestimate pooled = [] {
    Eigen::Index rows = 0;
    for (const Matrix& g : study.groups) rows += g.rows();
    Matrix all(rows, study.groups[0].cols());
    std::vector<std::vector<int>> estimated;
    Eigen::Index at = 0;
    std::mt19937_64 random(kSeed);  // the removals of apesWithMissing, again
    for (const Matrix& group : bench::apeGroups()) {
      const int n = static_cast<int>(group.rows());
      const CompletedGroup done =
          completeGroup(withMissing(group, std::max(1, (n + 5) / 10), 1, 3, random),
                        EstimationMethod::ThinPlateSpline, Matrix(), "apes");
      all.middleRows(at, n) = done.rows;
      at += n;
      estimated.insert(estimated.end(), done.estimated.begin(), done.estimated.end());
    }
    return replicateEstimation(all, estimated, EstimationMethod::ThinPlateSpline);
  }();
  const bool again = state.range(1) == 1;
  const RowVector grandmean = grandMeanOfSpecimens(study.groups).grandmean;
  setReplicateThreads(1);
  measure(state, [&] {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(pairwiseDisparityTests(study.groups, grandmean,
                                                      DisparityMetric::ProcrustesVariance, 999,
                                                      kSeed, {}, again ? pooled : Reestimate()));
    } else {
      benchmark::DoNotOptimize(rarefySpecimens(study.groups, grandmean,
                                               DisparityMetric::ProcrustesVariance, 1000, {}, kSeed,
                                               {}, again ? pooled : Reestimate()));
    }
  });
  state.SetLabel(std::string(state.range(0) == 0 ? "999 permutations" : "rarefaction, 1000 draws") +
                 (again ? ", estimated again" : ", estimated once"));
}
BENCHMARK(BM_ComparisonsMissing)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"analysis", "reestimate"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- coverage ------------------------------------------------------------------

constexpr int kLandmarks = 8;
constexpr double kNoise = 0.05;
constexpr int kSpecimens = 30;
constexpr int kSets = 200;
constexpr int kReplicates = 1000;

Matrix population(int n, std::uint64_t seed) {
  return bench::synthetic(n, kLandmarks, kNoise, seed);
}

// What the ranges of one kind came to over the data sets.
struct Tally {
  int covered = 0;
  int below = 0;  // the whole range below the true value
  double width = 0.0;
  int sets = 0;

  void add(const BootstrapSummary& s, double truth) {
    covered += s.lower <= truth && truth <= s.upper ? 1 : 0;
    below += s.upper < truth ? 1 : 0;
    width += s.upper - s.lower;
    ++sets;
  }
  void report(benchmark::State& state, const std::string& kind) const {
    state.counters["cover_" + kind] = static_cast<double>(covered) / sets;
    state.counters["below_" + kind] = static_cast<double>(below) / sets;
    state.counters["width_" + kind] = width / sets;
  }
};

// Argument: the percentage of specimens that lose landmarks.
void BM_RangeCoverage(benchmark::State& state) {
  const int incomplete = static_cast<int>(state.range(0)) * kSpecimens / 100;
  setReplicateThreads(0);
  // The population's disparity, and the statistic's mean over samples of 30.
  const double truth = oneGroupDisparity(population(100'000, 99));
  double meanAt30 = 0.0;
  for (int i = 0; i < 10'000; ++i)
    meanAt30 += oneGroupDisparity(population(kSpecimens, 50'000 + i));
  meanAt30 /= 10'000;

  Tally complete, once, again;
  double observedComplete = 0.0, observedEstimated = 0.0;
  for (auto _ : state) {
    for (int set = 0; set < kSets; ++set) {
      const std::uint64_t seed = 20'000 + static_cast<std::uint64_t>(set);
      const Matrix x = population(kSpecimens, seed);
      std::mt19937_64 random(1'000'000 + seed);  // not the stream that made x
      const CompletedGroup done = completeGroup(withMissing(x, incomplete, 2, 3, random),
                                                EstimationMethod::ThinPlateSpline, Matrix(), "set");
      // The same replicate draws for all three kinds.
      const OneGroupBootstrap a = bootstrapOneGroup(x, kReplicates, seed);
      const OneGroupBootstrap b = bootstrapOneGroup(done.rows, kReplicates, seed);
      const OneGroupBootstrap c = bootstrapOneGroup(
          done.rows, kReplicates, seed, {},
          replicateEstimation(done.rows, done.estimated, EstimationMethod::ThinPlateSpline));
      complete.add(a.summary, truth);
      once.add(b.summary, truth);
      again.add(c.summary, truth);
      observedComplete += a.observed;
      observedEstimated += b.observed;
    }
  }
  complete.report(state, "complete");
  once.report(state, "once");
  again.report(state, "again");
  state.counters["true_disparity"] = truth;
  state.counters["mean_disparity_n30"] = meanAt30;
  state.counters["observed_complete"] = observedComplete / kSets;
  state.counters["observed_estimated"] = observedEstimated / kSets;
  state.SetLabel(std::to_string(incomplete) + " of " + std::to_string(kSpecimens) +
                 " specimens missing 2 or 3 landmarks");
}
BENCHMARK(BM_RangeCoverage)
    ->Arg(20)
    ->Arg(50)
    ->ArgName("incomplete_percent")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the bootstraps of group means, single-threaded, and what the
// bootstrap engine itself costs; the comparison of disparity among groups
// (permutation tests and specimen rarefaction) on one and two threads, and a
// seeded check that its permutation test holds its size under the null.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run disparity_bench.
// Each benchmark reports allocs_per_call (heap allocations of one whole
// bootstrap, counted at malloc). Comparing 1000 with 2000 replicates shows
// what a replicate allocates: the two counts are equal when replicates
// allocate nothing (the buffers are sized by the first replicate and reused).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "disparity/bootstrap.h"
#include "disparity/grand_mean.h"
#include "disparity/mean_disparity.h"
#include "disparity/permutation_tests.h"
#include "disparity/specimen_rarefaction.h"
#include "geometry/consensus.h"

namespace morvane {
namespace {

using bench::measure;

// A large study: 10 groups of 50 specimens of 60 landmarks, each group around
// its own mean (the common shape, a little changed per group), with sizes
// spread over a factor of three.
std::vector<Matrix> largeStudy() {
  std::vector<Matrix> groups;
  for (int g = 0; g < 10; ++g)
    groups.push_back(bench::synthetic(50, 60, 0.02 + 0.004 * g, 100 + g));
  return groups;
}

RowVector grandMeanOf(const std::vector<Matrix>& groups) {
  Matrix means(static_cast<Eigen::Index>(groups.size()), groups[0].cols());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    means.row(static_cast<Eigen::Index>(g)) = getconsensuspcafull(groups[g]).y;
  }
  return pcaalign(getconsensuspcafull(means).y);
}

// Every group's target: the mean log size of the study.
std::vector<double> commonTarget(const std::vector<Matrix>& groups) {
  double sum = 0.0;
  Eigen::Index n = 0;
  for (const Matrix& g : groups) {
    sum += g.col(g.cols() - 1).array().log().sum();
    n += g.rows();
  }
  return std::vector<double>(groups.size(), sum / static_cast<double>(n));
}

void BM_BootMeantoGrandMean(benchmark::State& state, const std::vector<Matrix>& groups) {
  bench::useThreads(state, 1);
  const RowVector gm = grandMeanOf(groups);
  const int nboots = static_cast<int>(state.range(0));
  measure(state, [&] { benchmark::DoNotOptimize(bootstrapGroupMeans(groups, gm, 1, nboots, 1)); });
}

void BM_BootSizeMean(benchmark::State& state, const std::vector<Matrix>& groups) {
  bench::useThreads(state, 1);
  const RowVector gm = grandMeanOf(groups);
  const std::vector<double> targets = commonTarget(groups);
  const int nboots = static_cast<int>(state.range(0));
  measure(state, [&] {
    benchmark::DoNotOptimize(bootstrapSizeCorrectedMeans(groups, targets, gm, 1, nboots, 1));
  });
}

const std::vector<Matrix> kApes = bench::apeGroups();
const std::vector<Matrix> kLarge = largeStudy();

// The cost of reporting progress: the same run with a progress callback that
// counts its calls (one thread, so every replicate reports).
void BM_BootMeantoGrandMeanWithProgress(benchmark::State& state) {
  setReplicateThreads(1);
  const RowVector gm = grandMeanOf(kApes);
  const int nboots = static_cast<int>(state.range(0));
  long calls = 0;
  const ReplicateProgress progress = [&calls](int, int) {
    ++calls;
    return true;
  };
  measure(state, [&] {
    benchmark::DoNotOptimize(bootstrapGroupMeans(kApes, gm, 1, nboots, 1, progress));
  });
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_BootMeantoGrandMeanWithProgress)
    ->Arg(1000)
    ->ArgName("replicates")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_BootMeantoGrandMean, apes, kApes)
    ->ArgsProduct({{1000, 2000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BootSizeMean, apes, kApes)
    ->ArgsProduct({{1000, 2000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BootMeantoGrandMean, large, kLarge)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BootSizeMean, large, kLarge)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The engine alone: replicates that draw one number. The time per replicate is
// what the engine adds to every bootstrap (its own stream and one call).
void BM_EngineOverhead(benchmark::State& state) {
  const int nboots = static_cast<int>(state.range(0));
  const StatisticFactory draw = [] {
    return ReplicateStatistic(
        [](Random& random, Eigen::Ref<RowVector> out) { out(0) = random.uniform(); });
  };
  measure(state, [&] { benchmark::DoNotOptimize(runReplicates(nboots, 1, 1, draw)); });
  state.SetItemsProcessed(state.iterations() * nboots);
}
BENCHMARK(BM_EngineOverhead)->Arg(1000)->ArgName("replicates")->Unit(benchmark::kMicrosecond);

// The memory and time of 10^6 replicates of width values each, with the
// summary of the first value as every report makes it: peak_MiB is the most
// heap the run and its summary held above what was held before (the store of
// 8 bytes a value, grown by doubling, and the summary's one sorted copy).
void BM_MillionReplicates(benchmark::State& state) {
  constexpr int kReplicates = 1'000'000;
  const int width = static_cast<int>(state.range(0));
  const StatisticFactory draw = [width] {
    return ReplicateStatistic([width](Random& random, Eigen::Ref<RowVector> out) {
      for (int j = 0; j < width; ++j) out(j) = random.uniform();
    });
  };
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t before = liveBytes.load();
    peakBytes.store(before);
    {
      const Matrix values = runReplicates(kReplicates, width, 1, draw);
      benchmark::DoNotOptimize(summariseReplicates(values.col(0)));
    }
    peak = std::max(peak, peakBytes.load() - before);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["store_MiB"] = 8.0 * kReplicates * width / (1 << 20);
  state.SetItemsProcessed(state.iterations() * kReplicates);
}
BENCHMARK(BM_MillionReplicates)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("width")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- comparison of disparity among groups ----------------------------------------

// Argument 0 of the comparison benchmarks: the measure.
DisparityMetric metricArgument(const benchmark::State& state) {
  return static_cast<DisparityMetric>(state.range(0));
}

const RowVector kApeGrandMean = grandMeanOfSpecimens(kApes).grandmean;

// 999 permutations of the six ape groups (167 specimens of 8 landmarks), the
// fit onto the grand mean included. Wall-clock time; the CPU time is that of
// the whole process (every thread).
void BM_CompareDisparitiesApes(benchmark::State& state) {
  bench::useThreads(state, 1);
  const DisparityMetric metric = metricArgument(state);
  measure(state, [&] {
    benchmark::DoNotOptimize(pairwiseDisparityTests(kApes, kApeGrandMean, metric, 999, 1));
  });
}
BENCHMARK(BM_CompareDisparitiesApes)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"metric", "threads"})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Every ape group rarefied at every size from 3 to its own, 1000 draws.
void BM_RarefySpecimensApes(benchmark::State& state) {
  bench::useThreads(state, 1);
  const DisparityMetric metric = metricArgument(state);
  measure(state, [&] {
    benchmark::DoNotOptimize(rarefySpecimens(kApes, kApeGrandMean, metric, 1000, {}, 1));
  });
}
BENCHMARK(BM_RarefySpecimensApes)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"metric", "threads"})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Ten groups of 500 specimens of 20 landmarks, each about its own mean
// spread, 999 permutations with the variance measures. (The mean pairwise
// distance of 5000 specimens costs the pairs of every group afresh in every
// permutation, 1.25 million distances, and is left out.)
std::vector<Matrix> tenLargeGroups() {
  std::vector<Matrix> groups;
  for (int g = 0; g < 10; ++g) {
    groups.push_back(bench::synthetic(500, 20, 0.02 + 0.002 * g, 200 + g));
  }
  return groups;
}

void BM_CompareDisparitiesLarge(benchmark::State& state) {
  static const std::vector<Matrix> groups = tenLargeGroups();
  static const RowVector grandmean = grandMeanOfSpecimens(groups).grandmean;
  bench::useThreads(state, 1);
  const DisparityMetric metric = metricArgument(state);
  measure(state, [&] {
    benchmark::DoNotOptimize(pairwiseDisparityTests(groups, grandmean, metric, 999, 1));
  });
}
BENCHMARK(BM_CompareDisparitiesLarge)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"metric", "threads"})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The probability of at most x successes in n trials of probability p.
double binomialCdf(int x, int n, double p) {
  double sum = 0.0;
  for (int i = 0; i <= x; ++i) {
    sum += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) +
                    i * std::log(p) + (n - i) * std::log1p(-p));
  }
  return sum;
}

// The permutation test under the null: 200 data sets, each of three groups
// (12, 18 and 25 specimens of 8 landmarks) drawn from one population, each
// fitted onto its own grand mean and tested with 999 permutations. Only the
// first pair's p-value of each set is counted, so that the 200 are
// independent: the number below 0.05 is then binomial (200, 0.049) (the test
// rejects when at most 48 of 999 permutations reach the observed difference).
// The counters give the fraction and the binomial 99 percent band around
// 0.05; a fraction outside it fails the benchmark.
void BM_NullRejectionRate(benchmark::State& state) {
  constexpr int kSets = 200;
  constexpr double kLevel = 0.05;
  const DisparityMetric metric = metricArgument(state);
  setReplicateThreads(0);
  int rejected = 0;
  for (auto _ : state) {
    rejected = 0;
    for (int set = 0; set < kSets; ++set) {
      const std::uint64_t seed = 10'000 + 10 * static_cast<std::uint64_t>(set);
      const std::vector<Matrix> groups = {bench::synthetic(12, 8, 0.04, seed),
                                          bench::synthetic(18, 8, 0.04, seed + 1),
                                          bench::synthetic(25, 8, 0.04, seed + 2)};
      const RowVector grandmean = grandMeanOfSpecimens(groups).grandmean;
      const DisparityTests r = pairwiseDisparityTests(groups, grandmean, metric, 999,
                                                      500 + static_cast<std::uint64_t>(set));
      if (r.p(0, 1) < kLevel) ++rejected;
    }
  }
  int low = 0;
  while (binomialCdf(low, kSets, kLevel) <= 0.005) ++low;
  int high = low;
  while (binomialCdf(high, kSets, kLevel) < 0.995) ++high;
  const double fraction = static_cast<double>(rejected) / kSets;
  state.counters["rejected_fraction"] = fraction;
  state.counters["band_low"] = static_cast<double>(low) / kSets;
  state.counters["band_high"] = static_cast<double>(high) / kSets;
  if (rejected < low || rejected > high) {
    state.SkipWithError("under the null the fraction of p < 0.05 lies outside the binomial 99 "
                        "percent band around 0.05");
  }
}
BENCHMARK(BM_NullRejectionRate)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("metric")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

// Speed of the bootstraps of group means, single-threaded, and what the
// bootstrap engine itself costs.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run disparity_bench.
// Each benchmark reports allocs_per_call (heap allocations of one whole
// bootstrap, counted at malloc). Comparing 1000 with 2000 replicates shows
// what a replicate allocates: the two counts are equal when replicates
// allocate nothing (the buffers are sized by the first replicate and reused).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "disparity/bootstrap.h"
#include "disparity/mean_disparity.h"
#include "geometry/consensus.h"

namespace morvane {
namespace {

using bench::measure;

// A large study: 10 groups of 50 specimens of 60 landmarks, each group around
// its own mean (the common shape, a little changed per group), with sizes
// spread over a factor of three.
std::vector<Matrix> largeStudy() {
  std::vector<Matrix> groups;
  for (int g = 0; g < 10; ++g) groups.push_back(bench::synthetic(50, 60, 0.02 + 0.004 * g, 100 + g));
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

}  // namespace
}  // namespace morvane

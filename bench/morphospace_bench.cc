// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the morphospace analyses on the ape data, single-threaded: the
// nearest-neighbour model over the group means and within one group, the
// bootstrap of the subclade partition and the landmark rarefaction of one
// group; and the principal components of shape, on the apes and on a large
// synthetic study.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run morphospace_bench.
// Each benchmark reports allocs_per_call (heap allocations of one whole run,
// counted at malloc).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "disparity/grand_mean.h"
#include "disparity/mean_disparity.h"
#include "geometry/consensus.h"
#include "morphospace/nearest_neighbour.h"
#include "morphospace/one_group.h"
#include "morphospace/shape_pca.h"
#include "morphospace/subclades.h"

namespace morvane {
namespace {

using bench::measure;

constexpr std::uint64_t kSeed = 1;

// The ape group with the most specimens (the first of them on a tie).
Matrix largestApeGroup() {
  const std::vector<Matrix> groups = bench::apeGroups();
  std::size_t best = 0;
  for (std::size_t g = 1; g < groups.size(); ++g) {
    if (groups[g].rows() > groups[best].rows()) best = g;
  }
  return groups[best];
}

const std::vector<Matrix> kApes = bench::apeGroups();
const Matrix kApeMeans = groupMeans(kApes);
const Matrix kLargest = largestApeGroup();

// Argument 1: the range estimate (0 Normal-Gaussian, 1 Sadler-style).
NNOptions gaussianModel(const benchmark::State& state) {
  NNOptions options;
  options.sadler = state.range(1) != 0;
  options.gaussian = true;
  return options;
}

// The model over the six group means, the simulated sets left unfitted.
void BM_FooteNNModel(benchmark::State& state) {
  bench::useThreads(state, 2);
  const int nboots = static_cast<int>(state.range(0));
  const NNOptions options = gaussianModel(state);
  measure(state, [&] {
    benchmark::DoNotOptimize(simulateNearestNeighbours(kApeMeans, nullptr, options, nboots, kSeed));
  });
}
BENCHMARK(BM_FooteNNModel)
    ->ArgsProduct({{1000}, {0, 1}, {1, 2, 0}})
    ->ArgNames({"simulations", "sadler", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The model within the largest group: its specimens fitted onto their
// consensus, every simulated set fitted onto the consensus as well.
void BM_FooteNNModelWithin(benchmark::State& state) {
  bench::useThreads(state, 2);
  const int nboots = static_cast<int>(state.range(0));
  const NNOptions options = gaussianModel(state);
  const Consensus c = getconsensuspcafull(kLargest);
  measure(state, [&] {
    benchmark::DoNotOptimize(simulateNearestNeighbours(c.xpt, &c.y, options, nboots, kSeed));
  });
  state.counters["specimens"] = static_cast<double>(kLargest.rows());
}
BENCHMARK(BM_FooteNNModelWithin)
    ->ArgsProduct({{1000}, {0, 1}, {1, 2, 0}})
    ->ArgNames({"simulations", "sadler", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The subclade partition bootstrapped: gorillas in subclade 1, chimpanzees
// and orang-utans in subclade 2.
void BM_BootCalcHD(benchmark::State& state) {
  bench::useThreads(state, 1);
  const int nboots = static_cast<int>(state.range(0));
  const std::vector<int> sclist = {1, 1, 2, 2, 2, 2};
  measure(state, [&] {
    benchmark::DoNotOptimize(bootstrapHierarchical(kApes, sclist, 2, nboots, kSeed));
  });
}
BENCHMARK(BM_BootCalcHD)
    ->ArgsProduct({{900}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Landmark rarefaction of the largest group.
void BM_RarifyOne(benchmark::State& state) {
  bench::useThreads(state, 1);
  const int nboots = static_cast<int>(state.range(0));
  measure(state, [&] { benchmark::DoNotOptimize(rarefyOneGroup(kLargest, nboots, kSeed)); });
  state.counters["specimens"] = static_cast<double>(kLargest.rows());
}
BENCHMARK(BM_RarifyOne)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The principal components of shape of the six ape groups pooled (167
// specimens of 8 landmarks), onto their grand mean.
void BM_ShapePcaApes(benchmark::State& state) {
  const RowVector grandmean = grandMeanOfSpecimens(kApes).grandmean;
  measure(state, [&] { benchmark::DoNotOptimize(shapePca(kApes, grandmean)); });
}
BENCHMARK(BM_ShapePcaApes)->Unit(benchmark::kMicrosecond);

// A large study: four groups of 25,000 specimens of 20 landmarks (33 MB of
// data), onto the consensus of the first thousand specimens. The result holds
// the tangent coordinates and the scores, about twice the data; the working
// storage beyond them is a block of rows and the 40 x 40 covariance.
void BM_ShapePcaLarge(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int k = static_cast<int>(state.range(1));
  std::vector<Matrix> groups;
  for (int g = 0; g < 4; ++g) groups.push_back(bench::synthetic(n / 4, k, 0.03, 100 + g));
  const RowVector grandmean = getconsensuspcafull(groups[0].topRows(1000)).y;
  measure(state, [&] { benchmark::DoNotOptimize(shapePca(groups, grandmean)); });
}
BENCHMARK(BM_ShapePcaLarge)
    ->Args({100000, 20})
    ->ArgNames({"specimens", "landmarks"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

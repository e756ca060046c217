// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the bootstrapped disparity of traditional lengths on the ape data,
// single-threaded: the six groups with a protocol of 10 lengths.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run
// traditional_bench. Each benchmark reports allocs_per_call (heap allocations
// of one whole run, counted at malloc).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "traditional/length_disparity.h"
#include "traditional/length_protocol.h"

namespace morvane {
namespace {

using bench::measure;

constexpr std::uint64_t kSeed = 1;

const std::vector<Matrix> kApes = bench::apeGroups();

// Ten lengths between the eight landmarks: the outline and two diagonals.
Matrix tenLengths() {
  Matrix trad(10, 2);
  trad << 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 1, 1, 5, 3, 7;
  return trad;
}
const Matrix kTrad = tenLengths();
const std::vector<double> kTargets(6, 5.41);

void BM_BootSizeMeanTrad(benchmark::State& state) {
  bench::useThreads(state, 1);
  const int nboots = static_cast<int>(state.range(0));
  measure(state, [&] {
    benchmark::DoNotOptimize(bootstrapSizeMeanTrad(kApes, kTargets, kTrad, nboots, kSeed));
  });
}
BENCHMARK(BM_BootSizeMeanTrad)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BootDualSizeTrad(benchmark::State& state) {
  bench::useThreads(state, 1);
  const int nboots = static_cast<int>(state.range(0));
  measure(state, [&] {
    benchmark::DoNotOptimize(bootstrapDualSizeTrad(kApes, kTargets, kTrad, nboots, kSeed));
  });
}
BENCHMARK(BM_BootDualSizeTrad)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BootTradMean(benchmark::State& state) {
  bench::useThreads(state, 1);
  const int nboots = static_cast<int>(state.range(0));
  std::vector<Matrix> lengths;
  for (const Matrix& g : kApes) lengths.push_back(formtrad2(g, kTrad));
  measure(state, [&] { benchmark::DoNotOptimize(bootstrapTradMeans(lengths, nboots, kSeed)); });
}
BENCHMARK(BM_BootTradMean)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

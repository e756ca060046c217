// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the geometry kernels that every bootstrap repeats: the consensus
// and the full Procrustes distances.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run geometry_bench.
// Besides the time per call, each benchmark reports allocs_per_call, the heap
// allocations of one call counted at malloc (Eigen allocates through malloc,
// not operator new). For the consensus this number is the same whatever the
// number of passes: everything the passes use is allocated before the loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"

namespace morvane {
namespace {

using bench::measure;
using bench::pooledApes;
using bench::synthetic;

void BM_ConsensusPooledApes(benchmark::State& state) {
  const Matrix x = pooledApes();
  measure(state, [&] { benchmark::DoNotOptimize(getconsensuspcafull(x)); });
  state.SetLabel(std::to_string(x.rows()) + " x " + std::to_string(x.cols()));
}
BENCHMARK(BM_ConsensusPooledApes)->Unit(benchmark::kMicrosecond);

// Small noise (0.02) is the usual case; large noise (0.25) needs more passes
// and shows that the allocations do not grow with them.
void BM_ConsensusSynthetic(benchmark::State& state) {
  const Matrix x = synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             static_cast<double>(state.range(2)) / 1000.0, 20240601);
  measure(state, [&] { benchmark::DoNotOptimize(getconsensuspcafull(x)); });
}
BENCHMARK(BM_ConsensusSynthetic)
    ->Args({100, 60, 20})
    ->Args({100, 60, 250})
    ->ArgNames({"specimens", "landmarks", "noise_per_mille"})
    ->Unit(benchmark::kMicrosecond);

void BM_FullpdistSynthetic(benchmark::State& state) {
  const Matrix x =
      synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0.02, 7);
  const RowVector ref = getconsensuspcafull(x.topRows(10)).y;
  measure(state, [&] { benchmark::DoNotOptimize(fullpdist(ref, x)); });
}
BENCHMARK(BM_FullpdistSynthetic)
    ->Args({1000, 8})
    ->Args({1000, 60})
    ->ArgNames({"specimens", "landmarks"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvane

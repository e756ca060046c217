// Speed of the bending energy between two group means, bootstrapped, on the
// ape data, single-threaded: every replicate resamples both groups, takes
// their consensuses and a new thin-plate spline of the first.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run tps_bench. Each
// benchmark reports allocs_per_call (heap allocations of one whole run,
// counted at malloc).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "tps/bending_energy.h"

namespace morvane {
namespace {

using bench::measure;

constexpr std::uint64_t kSeed = 1;

// The two ape groups with the most specimens, in chain-file order (gorf and
// pongom, 30 each).
std::vector<Matrix> twoLargestApeGroups() {
  const std::vector<Matrix> groups = bench::apeGroups();
  std::vector<std::size_t> order(groups.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return groups[a].rows() > groups[b].rows();
  });
  std::vector<std::size_t> two = {order[0], order[1]};
  std::sort(two.begin(), two.end());
  return {groups[two[0]], groups[two[1]]};
}

const std::vector<Matrix> kTwo = twoLargestApeGroups();

void BM_BootBending(benchmark::State& state) {
  bench::useThreads(state, 1);
  const int nboots = static_cast<int>(state.range(0));
  measure(state,
          [&] { benchmark::DoNotOptimize(bootstrapBending(kTwo[0], kTwo[1], nboots, kSeed)); });
  state.counters["specimens1"] = static_cast<double>(kTwo[0].rows());
  state.counters["specimens2"] = static_cast<double>(kTwo[1].rows());
}
BENCHMARK(BM_BootBending)->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

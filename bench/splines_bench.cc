// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the bending energy between two group means, bootstrapped, on the
// ape data, single-threaded: every replicate resamples both groups, takes
// their consensuses and a new thin-plate spline of the first. And the
// deformation grid from the grand mean of the apes onto a group's mean: the
// spline solved, and the grid's points mapped through it.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run splines_bench. Each
// benchmark reports allocs_per_call (heap allocations of one whole run,
// counted at malloc).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "disparity/grand_mean.h"
#include "geometry/superimposition.h"
#include "splines/bending_energy.h"
#include "splines/deformation_grid.h"
#include "splines/missing_landmarks.h"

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
BENCHMARK(BM_BootBending)
    ->ArgsProduct({{1000}, {1, 2, 0}})
    ->ArgNames({"replicates", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The landmarks of a row x1 y1 ... xk yk (and a trailing number).
Landmarks landmarksOf(const RowVector& row) {
  return Eigen::Map<const Landmarks>(row.data(), 2, (row.size() - 1) / 2);
}

// The grand mean of the six groups and the mean of the first fitted onto it.
struct GridShapes {
  Landmarks from;
  Landmarks to;
};

GridShapes gridShapes() {
  const std::vector<Matrix> apes = bench::apeGroups();
  const RowVector grandmean = grandMeanOfSpecimens(apes).grandmean;
  const RowVector mean = getpsup(apes[0], grandmean).colwise().mean();
  return {landmarksOf(grandmean), landmarksOf(mean)};
}

const GridShapes kGrid = gridShapes();

// The map alone: every point of the default grid (12 cells across, 8 samples
// a cell) through a spline solved once.
void BM_SplineMapGrid(benchmark::State& state) {
  const SplineMap map(kGrid.from, kGrid.to);
  const DeformationGrid grid = deformationGrid(kGrid.from, kGrid.from);
  std::size_t points = 0;
  for (const auto& line : grid.lines) points += line.size();
  measure(state, [&] {
    for (const auto& line : grid.lines) {
      for (const Eigen::Vector2d& p : line) benchmark::DoNotOptimize(map(p));
    }
  });
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_SplineMapGrid)->Unit(benchmark::kMicrosecond);

// The whole grid: the spline solved and the grid laid out and mapped.
void BM_DeformationGrid(benchmark::State& state) {
  measure(state, [&] { benchmark::DoNotOptimize(deformationGrid(kGrid.from, kGrid.to, 2.0)); });
}
BENCHMARK(BM_DeformationGrid)->Unit(benchmark::kMicrosecond);

// Estimating the missing landmarks of a large study: 10,000 specimens of 20
// landmarks, one in ten missing 1 to 3 landmarks at random, every one
// estimated from the 9,000 or so complete ones.
Matrix studyWithMissing() {
  Matrix x = bench::synthetic(10000, 20, 0.03, 7);
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> lost(1, 3), landmark(0, 19);
  for (Eigen::Index r = 0; r < x.rows(); r += 10) {
    for (int n = lost(random); n > 0; --n) {
      const int l = landmark(random);
      x(r, 2 * l) = x(r, 2 * l + 1) = std::numeric_limits<double>::quiet_NaN();
    }
  }
  return x;
}

void BM_EstimateMissing(benchmark::State& state) {
  static const Matrix study = studyWithMissing();
  const auto method = state.range(0) == 0 ? EstimationMethod::ThinPlateSpline
                                          : EstimationMethod::Regression;
  measure(state, [&] {
    benchmark::DoNotOptimize(completeGroup(study, method, Matrix(), "study").rows.data());
  });
  state.SetLabel(estimationMethodName(method));
}
BENCHMARK(BM_EstimateMissing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

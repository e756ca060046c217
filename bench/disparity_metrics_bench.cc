// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the disparity metrics (disparity/disparity_metrics.h) as a
// bootstrap runs them: every replicate draws each group's specimens with
// replacement from its points in the metric space and computes the metric of
// every group, through the program's bootstrap engine (runReplicates).
//
//   apes   the six ape groups (24 to 30 specimens), in the 16 tangent
//          coordinates (every metric but the two volumes, which the tangent
//          plane's 12 axes refuse) and in the first four principal
//          components (every metric); 1000 replicates on one thread.
//   large  ten groups of 1000 specimens in 40 coordinates (seeded normal
//          points, unequal spreads), 1000 replicates on one and two threads;
//          the hull in the first four principal components of them.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run
// disparity_metrics_bench. allocs_per_call counts the heap allocations of
// one whole run of replicates.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "threads.h"
#include "disparity/bootstrap.h"
#include "disparity/disparity_metrics.h"
#include "disparity/grand_mean.h"
#include "disparity/metric_space.h"
#include "disparity/tangent_coordinates.h"

namespace morvane {
namespace {

using bench::measure;

// Groups of points in one space: the pooled points, each group's first row
// and size, and the grand mean's point.
struct Study {
  Matrix points;
  std::vector<Eigen::Index> first, sizes;
  RowVector grandMean;
};

Study apesIn(const MetricSpaceChoice& choice) {
  const std::vector<Matrix> groups = bench::apeGroups();
  const TangentCoordinates t = tangentCoordinates(groups, grandMeanOfSpecimens(groups).grandmean);
  MetricSpace space = metricSpace(t, choice);
  Study s{std::move(space.points), {}, {}, std::move(space.grandMean)};
  Eigen::Index row = 0;
  for (const Matrix& g : groups) {
    s.first.push_back(row);
    s.sizes.push_back(g.rows());
    row += g.rows();
  }
  return s;
}

// Ten groups of 1000 points in 40 axes, axis j of spread 1 + j / 10, group g
// moved by g / 2 along every axis; the grand mean at the origin. With
// components, the first q principal components of them all.
Study large(int components) {
  constexpr int kGroups = 10, kSpecimens = 1000, kAxes = 40;
  std::mt19937_64 random(17);
  std::normal_distribution<double> normal(0.0, 1.0);
  Matrix points(kGroups * kSpecimens, kAxes);
  Study s;
  for (int g = 0; g < kGroups; ++g) {
    s.first.push_back(g * kSpecimens);
    s.sizes.push_back(kSpecimens);
    for (int i = 0; i < kSpecimens; ++i) {
      for (int j = 0; j < kAxes; ++j) {
        points(g * kSpecimens + i, j) = (1.0 + j / 10.0) * normal(random) + g / 2.0;
      }
    }
  }
  if (components == 0) {
    s.points = std::move(points);
    s.grandMean = RowVector::Zero(kAxes);
    return s;
  }
  MetricSpace space = metricSpace(points, RowVector::Zero(kAxes), kAxes,
                                  {MetricSpaceChoice::Kind::Components, components, 0});
  s.points = std::move(space.points);
  s.grandMean = std::move(space.grandMean);
  return s;
}

const Study& apesTangent() {
  static const Study s = apesIn({});
  return s;
}
const Study& apesFour() {
  static const Study s = apesIn({MetricSpaceChoice::Kind::Components, 4, 0});
  return s;
}
const Study& largeFull() {
  static const Study s = large(0);
  return s;
}
const Study& largeFour() {
  static const Study s = large(4);
  return s;
}

// nboots replicates of the metric of every group of s, each group drawn with
// replacement; the drawn rows go into storage each thread keeps.
Matrix resampledMetric(const Study& s, const DisparityMetricEntry& metric, int nboots) {
  const int width = static_cast<int>(s.sizes.size());
  const StatisticFactory make = [&s, &metric] {
    return ReplicateStatistic(
        [&s, &metric, drawn = Matrix()](Random& random, Eigen::Ref<RowVector> out) mutable {
          for (std::size_t g = 0; g < s.sizes.size(); ++g) {
            const Eigen::Index n = s.sizes[g];
            drawn.resize(n, s.points.cols());
            for (Eigen::Index i = 0; i < n; ++i) {
              drawn.row(i) = s.points.row(s.first[g] + random.index(static_cast<int>(n)));
            }
            out(static_cast<Eigen::Index>(g)) = metric.compute(drawn, s.grandMean);
          }
        });
  };
  return runReplicates(nboots, width, 1, make);
}

const DisparityMetricEntry& metricArgument(const benchmark::State& state) {
  return disparityMetricTable()[static_cast<std::size_t>(state.range(0))];
}

bool isVolume(const DisparityMetricEntry& e) {
  return std::string(e.scriptName) == "ellipsoid-volume" ||
         std::string(e.scriptName) == "hull-volume";
}

void BM_MetricApes(benchmark::State& state, bool tangent) {
  setReplicateThreads(1);
  const DisparityMetricEntry& metric = metricArgument(state);
  if (tangent && isVolume(metric)) {
    state.SkipWithError("the tangent plane spans 12 of the 16 axes");
    return;
  }
  state.SetLabel(metric.scriptName);
  const Study& s = tangent ? apesTangent() : apesFour();
  measure(state, [&] { benchmark::DoNotOptimize(resampledMetric(s, metric, 1000)); });
}

// Every metric of the table in one run, as a report of all of them would
// compute them: the apes in four components.
void BM_AllMetricsApes(benchmark::State& state) {
  setReplicateThreads(1);
  const Study& s = apesFour();
  measure(state, [&] {
    for (const DisparityMetricEntry& metric : disparityMetricTable()) {
      benchmark::DoNotOptimize(resampledMetric(s, metric, 1000));
    }
  });
}

void BM_MetricLarge(benchmark::State& state) {
  bench::useThreads(state, 2);
  const DisparityMetricEntry& metric = metricArgument(state);
  state.SetLabel(metric.scriptName);
  const bool hull = std::string(metric.scriptName) == "hull-volume";
  const Study& s = hull ? largeFour() : largeFull();
  const int nboots = static_cast<int>(state.range(1));
  measure(state, [&] { benchmark::DoNotOptimize(resampledMetric(s, metric, nboots)); });
}

// Arguments 0 ... 11: the table's metrics in order.
void everyMetric(benchmark::internal::Benchmark* b) {
  for (int m = 0; m < static_cast<int>(disparityMetricTable().size()); ++m) b->Arg(m);
}

}  // namespace

BENCHMARK_CAPTURE(BM_MetricApes, tangent, true)
    ->Apply(everyMetric)
    ->ArgName("metric")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MetricApes, pc4, false)
    ->Apply(everyMetric)
    ->ArgName("metric")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllMetricsApes)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetricLarge)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1000}, {1, 2}})
    ->ArgNames({"metric", "replicates", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Accuracy of the missing-landmark estimates: landmarks of real specimens
// removed, estimated by the thin-plate spline and by the regression, and
// compared with where they truly are.
//
// A setting is a data set (each ape group alone, and digit3), a method, a
// number r of landmarks removed (1 to 3) and a pattern: scattered (r distinct
// landmarks at random) or clustered (r landmarks of consecutive numbers from a
// random start). In each of 200 repetitions one specimen in ten (at least one)
// loses r landmarks and the group is completed from its other specimens. Every
// setting draws from the same seed, so the two methods face the same removals
// and a run repeats. Each benchmark runs its setting once and reports:
//   landmark_error_cs      mean distance of an estimated landmark from its
//                          true place, in units of the specimen's true
//                          centroid size;
//   procrustes_dist        mean full Procrustes distance of a completed
//                          specimen from its true shape;
// and, for scale, the group's own variation about its full Procrustes mean:
//   group_landmark_cs      mean distance of a landmark from its place in the
//                          mean, the specimens superimposed at unit centroid
//                          size (to set against landmark_error_cs);
//   group_procrustes_dist  mean full Procrustes distance of a specimen from
//                          the mean (to set against procrustes_dist).
// A setting the method refuses (the regression with too few complete
// specimens) is reported as an error carrying the method's message.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run
// missing_accuracy_bench --benchmark_counters_tabular=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "geometry/configuration.h"
#include "geometry/distance.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "splines/missing_landmarks.h"

namespace morvane {
namespace {

constexpr int kRepetitions = 200;
constexpr std::uint64_t kSeed = 1;

struct DataSet {
  std::string name;
  Matrix rows;
  double landmarkSpread = 0.0;  // group_landmark_cs
  double shapeSpread = 0.0;     // group_procrustes_dist
};

DataSet dataSet(std::string name, Matrix rows) {
  const RowVector mean = fullProcrustesMean(rows);
  const Matrix fitted = getpsup(rows, mean);
  const Eigen::Index k = (rows.cols() - 1) / 2;
  double landmarkSpread = 0.0;
  for (Eigen::Index s = 0; s < rows.rows(); ++s) {
    for (Eigen::Index i = 0; i < k; ++i) {
      landmarkSpread +=
          std::hypot(fitted(s, 2 * i) - mean(2 * i), fitted(s, 2 * i + 1) - mean(2 * i + 1));
    }
  }
  landmarkSpread /= static_cast<double>(rows.rows() * k);
  const double shapeSpread = fullpdist(mean, rows).col(0).mean();
  return {std::move(name), std::move(rows), landmarkSpread, shapeSpread};
}

std::vector<DataSet> dataSets() {
  const std::vector<Matrix> apes = bench::apeGroups();
  const char* names[] = {"gorf", "gorm", "panf", "panm", "pongof", "pongom"};  // apeGroups' order
  std::vector<DataSet> sets;
  for (std::size_t g = 0; g < apes.size(); ++g) sets.push_back(dataSet(names[g], apes[g]));
  sets.push_back(dataSet(
      "digit3", dload(std::string(MORVANE_EXAMPLES_DIR) + "/data/digit3/digit3.txt").value()));
  return sets;
}

const std::vector<DataSet> kSets = dataSets();

// m distinct numbers of 0 .. n-1 at random.
std::vector<int> pick(int n, int m, std::mt19937_64& random) {
  std::vector<int> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  std::shuffle(all.begin(), all.end(), random);
  all.resize(static_cast<std::size_t>(m));
  return all;
}

// The landmarks (0-based) a specimen of k loses: r at random, or r consecutive.
std::vector<int> removal(int k, int r, bool clustered, std::mt19937_64& random) {
  if (!clustered) return pick(k, r, random);
  std::vector<int> run(static_cast<std::size_t>(r));
  std::iota(run.begin(), run.end(), std::uniform_int_distribution<int>(0, k - r)(random));
  return run;
}

// Arguments: method (0 spline, 1 regression), r, pattern (0 scattered, 1
// clustered), data set. ArgsProduct varies the first fastest, so the two
// methods of one setting come out side by side.
void BM_MissingAccuracy(benchmark::State& state) {
  const auto method = state.range(0) == 0 ? EstimationMethod::ThinPlateSpline
                                          : EstimationMethod::Regression;
  const int r = static_cast<int>(state.range(1));
  const bool clustered = state.range(2) == 1;
  const DataSet& set = kSets[static_cast<std::size_t>(state.range(3))];
  state.SetLabel(set.name + ", " + estimationMethodName(method) + ", r=" + std::to_string(r) +
                 ", " + (clustered ? "clustered" : "scattered"));
  const int n = static_cast<int>(set.rows.rows());
  const int k = static_cast<int>(set.rows.cols() - 1) / 2;
  const int incomplete = std::max(1, (n + 5) / 10);  // one in ten, rounded
  double error = 0.0, distance = 0.0;
  int landmarks = 0, specimens = 0;
  for (auto _ : state) {
    std::mt19937_64 random(kSeed);
    try {
      for (int rep = 0; rep < kRepetitions; ++rep) {
        Matrix x = set.rows;
        for (const int s : pick(n, incomplete, random)) {
          for (const int l : removal(k, r, clustered, random)) {
            x(s, 2 * l) = x(s, 2 * l + 1) = std::numeric_limits<double>::quiet_NaN();
          }
        }
        const CompletedGroup done = completeGroup(x, method, Matrix(), set.name);
        for (Eigen::Index s = 0; s < n; ++s) {
          const std::vector<int>& estimated = done.estimated[static_cast<std::size_t>(s)];
          if (estimated.empty()) continue;
          const RowVector truth = set.rows.row(s);
          const double size = centsize(truth)(0);
          for (const int l : estimated) {
            error += std::hypot(done.rows(s, 2 * l - 2) - truth(2 * l - 2),
                                done.rows(s, 2 * l - 1) - truth(2 * l - 1)) /
                     size;
            ++landmarks;
          }
          // The true shape centred and of unit size: fullpdist gives sin(rho).
          const RowVector unit = centerref(truth);
          distance += fullpdist(unit, done.rows.row(s))(0, 0);
          ++specimens;
        }
      }
    } catch (const Error& e) {
      state.SkipWithError(("refused: " + std::string(e.what())).c_str());
      break;
    }
  }
  if (state.error_occurred()) return;
  state.counters["landmark_error_cs"] = error / landmarks;
  state.counters["procrustes_dist"] = distance / specimens;
  state.counters["group_landmark_cs"] = set.landmarkSpread;
  state.counters["group_procrustes_dist"] = set.shapeSpread;
}
BENCHMARK(BM_MissingAccuracy)
    ->ArgsProduct({{0, 1}, {1, 2, 3}, {0, 1}, benchmark::CreateDenseRange(0, 6, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

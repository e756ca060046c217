#include "disparity/bootstrap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/numeric.h"

namespace morvane {

Matrix runReplicates(int nboots, int width, std::uint64_t runSeed,
                     const ReplicateStatistic& statistic, const ReplicateProgress& progress) {
  if (nboots < 1) {
    throw Error("A bootstrap needs at least one replicate, got " + std::to_string(nboots));
  }
  if (width < 1) throw Error("A bootstrap replicate must give at least one value");
  Matrix values(nboots, width);
  for (int b = 0; b < nboots; ++b) {
    Random random = Random::stream(runSeed, static_cast<std::uint64_t>(b));
    statistic(random, values.row(b));
    if (progress && !progress(b + 1, nboots)) {
      throw Cancelled("Cancelled after " + std::to_string(b + 1) + " of " +
                      std::to_string(nboots) + " replicates");
    }
  }
  return values;
}

int lowerRangePosition(int n) { return static_cast<int>(std::floor(0.025 * n)); }
int upperRangePosition(int n) { return static_cast<int>(std::ceil(0.975 * n)); }

double replicateStdev(const ColRef& values) {
  const Eigen::Index n = values.size();
  if (n == 0) throw Error("The standard deviation of no replicates is not defined");
  double mean = 0.0;
  double m2 = 0.0;
  for (Eigen::Index i = 0; i < n; ++i) {
    const double delta = values(i) - mean;
    mean += delta / static_cast<double>(i + 1);
    m2 += delta * (values(i) - mean);
  }
  return n == 1 ? 0.0 : std::sqrt(m2 / static_cast<double>(n - 1));
}

BootstrapSummary summariseReplicates(const ColRef& values) {
  const int n = static_cast<int>(values.size());
  const int lower = lowerRangePosition(n);
  if (lower < 1) {
    throw Error("A 95 percent range needs at least 40 replicates, got " + std::to_string(n));
  }
  const ColVector sorted = sortAscending(values);
  return {n, sorted(lower - 1), sorted(upperRangePosition(n) - 1), replicateStdev(values)};
}

}  // namespace morvane

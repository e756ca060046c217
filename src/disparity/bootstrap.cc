// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane {

namespace {

std::atomic<int> threadSetting{0};  // 0: every core

}  // namespace

int availableCores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

void setReplicateThreads(int n) { threadSetting.store(n < 1 ? 0 : n); }

int replicateThreads() {
  const int n = threadSetting.load();
  return n < 1 ? availableCores() : n;
}

Matrix runReplicates(int nboots, int width, std::uint64_t runSeed, const StatisticFactory& make,
                     const ReplicateProgress& progress) {
  if (nboots < 1) {
    throw Error("A bootstrap needs at least one replicate, got " + std::to_string(nboots));
  }
  if (width < 1) throw Error("A bootstrap replicate must give at least one value");
  Matrix values(nboots, width);
  ReplicateStatistic own = make();

  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto fail = [&](std::exception_ptr e) {
    const std::lock_guard<std::mutex> hold(failureLock);
    if (!failure) failure = e;
    stop.store(true);
  };
  // Takes replicate numbers until none are left or the run stops; the
  // statistic writes its own row of values, so no two threads share memory.
  auto work = [&](ReplicateStatistic& statistic, const std::function<void()>& afterEach) {
    while (!stop.load(std::memory_order_relaxed)) {
      const int b = next.fetch_add(1);
      if (b >= nboots) return;
      Random random = Random::stream(runSeed, static_cast<std::uint64_t>(b));
      try {
        statistic(random, values.row(b));
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      done.fetch_add(1);
      if (afterEach) afterEach();
    }
  };

  const int threads = std::min(replicateThreads(), nboots);
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    helpers.emplace_back([&] {
      ReplicateStatistic statistic;
      try {
        statistic = make();
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      work(statistic, {});
    });
  }

  int reported = 0;
  bool cancelled = false;
  auto report = [&] {
    const int d = done.load();
    if (!progress || d <= reported || d == nboots || stop.load()) return;
    reported = d;
    if (!progress(d, nboots)) {
      cancelled = true;
      stop.store(true);
    }
  };
  work(own, report);
  for (std::thread& t : helpers) t.join();

  if (failure) std::rethrow_exception(failure);
  if (cancelled) {
    throw Cancelled("Cancelled after " + std::to_string(done.load()) + " of " +
                    std::to_string(nboots) + " replicates: no report, nothing changed");
  }
  if (progress && !progress(nboots, nboots)) {
    throw Cancelled("Cancelled after " + std::to_string(nboots) + " of " + std::to_string(nboots) +
                    " replicates: no report, nothing changed");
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
  return {n, sorted(lower - 1), sorted(upperRangePosition(n) - 1), replicateStdev(values), values};
}

std::string bootstrapReport(const std::string& head, const BootstrapReportFormats& f,
                            double observed, const BootstrapSummary& summary) {
  const double n = summary.replicates;
  const std::string range = f.withReplicates ? sprintf(f.range, {n, summary.lower, summary.upper})
                                             : sprintf(f.range, {summary.lower, summary.upper});
  const std::string error = f.withReplicates ? sprintf(f.error, {n, summary.standard})
                                             : sprintf(f.error, {summary.standard});
  return strcat({head, sprintf(f.observed, {observed}), range, error});
}

}  // namespace morvane

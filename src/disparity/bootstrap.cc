// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <barrier>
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

// The rows of a run's store before it first grows.
constexpr Eigen::Index kFirstRows = 4096;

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

long long mostReplicates(int width) {
  return width < 1 ? kMostReplicateValues : kMostReplicateValues / width;
}

Matrix runReplicates(int nboots, int width, std::uint64_t runSeed, const StatisticFactory& make,
                     const ReplicateProgress& progress) {
  if (nboots < 1) {
    throw Error("A bootstrap needs at least one replicate, got " + std::to_string(nboots));
  }
  if (width < 1) throw Error("A bootstrap replicate must give at least one value");
  if (nboots > mostReplicates(width)) {
    throw Error(sprintf("A run of %i replicates of %i value%s each is too large: at most %i "
                        "replicates of %i value%s each fit the 256 MiB a run keeps its values in",
                        {nboots, width, width == 1 ? "" : "s", mostReplicates(width), width,
                         width == 1 ? "" : "s"}));
  }
  // The store grows as the replicates are done, doubling from kFirstRows up
  // to nboots, so a run that stops early (cancelled, failed) never holds the
  // whole of it; the threads meet between one size of the store and the next.
  // Its rows are stored one after another, so growing it is one realloc.
  Eigen::Index limit = std::min<Eigen::Index>(nboots, kFirstRows);
  Matrix values(limit, width);
  ReplicateStatistic own = make();

  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  bool finished = false;  // changed only between rounds, by the barrier's completion
  std::mutex failureLock;
  std::exception_ptr failure;
  auto fail = [&](std::exception_ptr e) {
    const std::lock_guard<std::mutex> hold(failureLock);
    if (!failure) failure = e;
    stop.store(true);
  };
  auto grow = [&]() noexcept {
    if (stop.load() || limit == nboots) {
      finished = true;
      return;
    }
    try {
      const Eigen::Index rows = std::min<Eigen::Index>(nboots, 2 * limit);
      values.conservativeResize(rows, width);
      next.store(static_cast<int>(limit));
      limit = rows;
    } catch (...) {
      fail(std::current_exception());
      finished = true;
    }
  };

  const int threads = std::min(replicateThreads(), nboots);
  std::barrier round(threads, grow);
  // Takes replicate numbers until those of the store's present size are
  // taken, meets the other threads while the store grows, and goes on until
  // none are left or the run stops; the statistic writes its own row of
  // values, so no two threads share memory.
  auto work = [&](ReplicateStatistic& statistic, const std::function<void()>& afterEach) {
    for (;;) {
      while (!stop.load(std::memory_order_relaxed)) {
        const int b = next.fetch_add(1);
        if (b >= limit) break;
        Random random = Random::stream(runSeed, static_cast<std::uint64_t>(b));
        try {
          statistic(random, values.row(b));
        } catch (...) {
          fail(std::current_exception());
          break;
        }
        done.fetch_add(1);
        if (afterEach) afterEach();
      }
      round.arrive_and_wait();
      if (finished) return;
    }
  };

  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    helpers.emplace_back([&] {
      ReplicateStatistic statistic;
      try {
        statistic = make();
      } catch (...) {
        fail(std::current_exception());
        round.arrive_and_drop();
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

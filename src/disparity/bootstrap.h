// SPDX-License-Identifier: GPL-3.0-or-later
// The one bootstrap engine of the program, the summary every bootstrap report
// uses, and the report of such a summary.
//
// Every bootstrap and simulation runs its replicates through runReplicates:
// the caller says how many replicates, how many values one replicate gives and
// how to compute them; the engine gives each replicate its own random stream,
// derived from the run's seed and the replicate's number, so a replicate's
// values do not depend on the order in which replicates run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/random.h"
#include "platform/types.h"

namespace morvane {

// Called after each replicate with the number done so far and the total.
// Returning false stops the run: runReplicates then throws Cancelled.
using ReplicateProgress = std::function<bool(int done, int total)>;

// A run stopped through its progress callback.
class Cancelled : public Error {
 public:
  using Error::Error;
};

// One replicate: draws from random and writes its values to out (one row of
// the result, of the width given to runReplicates). It may keep working
// storage between calls, but its values must depend on random alone.
using ReplicateStatistic = std::function<void(Random& random, Eigen::Ref<RowVector> out)>;

// Makes the statistic of one thread: every thread that runs replicates makes
// its own, so that working storage needs no locks. Called once per thread,
// first in the calling thread (so a statistic that cannot be made throws
// there, before any other thread starts).
using StatisticFactory = std::function<ReplicateStatistic()>;

// The most values a run keeps: 2^25 doubles, 256 MiB. Every value of every
// replicate is kept, one double per replicate per quantity, because the
// reports give exact 95 percent ranges (order statistics of all the values)
// and the figure of replicates draws all of them. Nothing else is kept per
// replicate (a statistic's working storage is per thread). The summaries
// add copies of a quantity (taken out of the store, kept in replicate order,
// sorted while a range is taken) and the figure one of each it draws, so a
// run at the bound peaks at about 1 GiB.
constexpr long long kMostReplicateValues = 1LL << 25;
// The most replicates of width values each that a run takes.
long long mostReplicates(int width);

// Runs nboots replicates (nboots >= 1) of width values each (width >= 1,
// nboots at most mostReplicates(width)) and returns them as an nboots x width
// matrix, row b for replicate b + 1. The matrix grows as replicates are done
// (doubling from 4096 rows), so a run that stops early never held it whole.
// Replicate b draws from Random::stream(runSeed, b), so the result is the
// same whatever the number of threads. The replicates run on
// replicateThreads() threads, the calling one among them. progress, when
// given, is called in the calling thread only, with counts that grow, and
// with done == total exactly once, at the end of a run that completes.
// Throws Cancelled when progress returns false (after the other threads have
// stopped), and the first error a statistic throws; throws Error, before any
// replicate, for a count beyond mostReplicates(width).
Matrix runReplicates(int nboots, int width, std::uint64_t runSeed, const StatisticFactory& make,
                     const ReplicateProgress& progress = {});

// The number of threads that replicates run on. n < 1 means every core the
// machine has (the default).
void setReplicateThreads(int n);
int replicateThreads();
// Every core the machine has (at least 1).
int availableCores();

// The summary of nboots replicate values: the 95 percent range from the
// values sorted ascending, lower end at 1-based position floor(0.025 nboots),
// upper end at ceil(0.975 nboots) (for 100 replicates the 2nd and 98th), and
// the standard error, the standard deviation with divisor nboots - 1 (not
// divided by sqrt(nboots)). The values themselves are kept, in replicate
// order, for a figure of them.
struct BootstrapSummary {
  int replicates;
  double lower;     // rdlower
  double upper;     // rdupper
  double standard;  // rdstandard
  ColVector values;
};
// Throws Error for fewer than 40 values, where the lower position would be 0.
BootstrapSummary summariseReplicates(const ColRef& values);

// The standard deviation of replicate values with divisor n - 1 (0 for one
// value), by Welford's updates: values that are all equal give exactly 0,
// which a plain sum-then-divide mean does not guarantee. Throws Error for no
// values.
double replicateStdev(const ColRef& values);

// The 1-based positions of the range ends for n replicates.
int lowerRangePosition(int n);
int upperRangePosition(int n);

// The sprintf formats of the three numeric pieces of a bootstrap report.
struct BootstrapReportFormats {
  const char* observed;  // formats the observed value
  const char* range;     // formats the lower and upper ends of the 95 percent range
  const char* error;     // formats the standard error
  // The range and the standard error formats take the number of replicates
  // first ("over the %4i bootstraps").
  bool withReplicates = false;
};
// The four pieces of a bootstrap report joined with strcat: head (already
// formatted; empty for none), the observed value, the 95 percent range and the
// standard error of summary, each formatted with its format in f.
std::string bootstrapReport(const std::string& head, const BootstrapReportFormats& f,
                            double observed, const BootstrapSummary& summary);

}  // namespace morvane

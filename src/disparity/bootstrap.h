// The one bootstrap engine of the program, and the summary every bootstrap
// report uses.
//
// Every bootstrap and simulation runs its replicates through runReplicates:
// the caller says how many replicates, how many values one replicate gives and
// how to compute them; the engine gives each replicate its own random stream,
// derived from the run's seed and the replicate's number, so a replicate's
// values do not depend on the order in which replicates run.
#pragma once

#include <cstdint>
#include <functional>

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
// the result, of the width given to runReplicates). It is called once per
// replicate, in replicate order, and may keep working storage between calls.
using ReplicateStatistic = std::function<void(Random& random, Eigen::Ref<RowVector> out)>;

// Runs nboots replicates (nboots >= 1) of width values each (width >= 1) and
// returns them as an nboots x width matrix, row b for replicate b + 1.
// Replicate b draws from Random::stream(runSeed, b). progress may be empty.
// Throws Cancelled when progress returns false, and whatever statistic throws.
Matrix runReplicates(int nboots, int width, std::uint64_t runSeed,
                     const ReplicateStatistic& statistic, const ReplicateProgress& progress = {});

// The summary of nboots replicate values: the 95 percent range from the
// values sorted ascending, lower end at 1-based position floor(0.025 nboots),
// upper end at ceil(0.975 nboots) (for 100 replicates the 2nd and 98th), and
// the standard error, the standard deviation with divisor nboots - 1 (not
// divided by sqrt(nboots)).
struct BootstrapSummary {
  int replicates;
  double lower;     // rdlower
  double upper;     // rdupper
  double standard;  // rdstandard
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

}  // namespace morvane

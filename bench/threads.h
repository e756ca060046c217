// SPDX-License-Identifier: GPL-3.0-or-later
// The thread counts a bootstrap benchmark runs at: one, two and every core
// (0), given as one of its arguments. Such benchmarks report wall-clock time.
#pragma once

#include <benchmark/benchmark.h>

#include "disparity/bootstrap.h"

namespace morvane::bench {

inline void useThreads(const benchmark::State& state, int argument) {
  setReplicateThreads(static_cast<int>(state.range(argument)));
}

}  // namespace morvane::bench

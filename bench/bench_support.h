// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: heap allocations counted at malloc (and the
// bytes held, at their peak), a loop that reports them per call, the ape data and synthetic studies of known shape.
//
// Include from exactly one source file of each benchmark program: it defines
// the program's malloc family.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "files/dload.h"
#include "geometry/configuration.h"
#include "platform/numeric.h"

// Counting malloc: the program's malloc family forwards to the C library's own
// entry points and counts the calls that obtain memory.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

// Atomic: the bootstraps allocate on several threads.
inline std::atomic<std::uint64_t> allocationCount{0};
// The bytes held (as malloc_usable_size counts them) and the most held since
// peakBytes was last set to liveBytes.
inline std::atomic<std::int64_t> liveBytes{0};
inline std::atomic<std::int64_t> peakBytes{0};

inline void held(std::int64_t change) {
  const std::int64_t now = liveBytes.fetch_add(change, std::memory_order_relaxed) + change;
  std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

inline std::int64_t usable(void* p) {
  return p == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(p));
}

extern "C" {
void* malloc(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_malloc(size);
  held(usable(p));
  return p;
}
void* calloc(std::size_t count, std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_calloc(count, size);
  held(usable(p));
  return p;
}
void* realloc(void* p, std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  const std::int64_t before = usable(p);
  void* q = __libc_realloc(p, size);
  if (q != nullptr || size == 0) held(usable(q) - before);
  return q;
}
void free(void* p) {
  held(-usable(p));
  __libc_free(p);
}
}

namespace morvane::bench {

// The six ape groups, in chain-file order.
inline std::vector<Matrix> apeGroups() {
  const std::string dir = std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/";
  std::vector<Matrix> parts;
  for (const char* g : {"gorf", "gorm", "panf", "panm", "pongof", "pongom"}) {
    parts.push_back(dload(dir + g + ".txt").value());
  }
  return parts;
}

inline Matrix pooledApes() { return stackRows(apeGroups()); }

// n specimens of k landmarks: a known mean shape (points on a lobed closed
// curve of size about 1) with seeded normal noise of standard deviation
// noiseSd, each specimen then enlarged, turned and moved at random; the
// trailing number is its centroid size.
inline Matrix synthetic(int n, int k, double noiseSd, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, noiseSd);
  std::uniform_real_distribution<double> size(50.0, 150.0);
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
  std::uniform_real_distribution<double> shift(-100.0, 100.0);
  Matrix x(n, 2 * k + 1);
  for (int i = 0; i < n; ++i) {
    const std::complex<double> a = std::polar(size(random), angle(random));
    const std::complex<double> b(shift(random), shift(random));
    for (int j = 0; j < k; ++j) {
      const double t = 2.0 * std::numbers::pi * j / k;
      const std::complex<double> mean((1.0 + 0.3 * std::cos(3 * t)) * std::cos(t),
                                      0.6 * (1.0 + 0.3 * std::cos(3 * t)) * std::sin(t));
      const std::complex<double> z =
          a * (mean + std::complex<double>(noise(random), noise(random))) + b;
      x(i, 2 * j) = z.real();
      x(i, 2 * j + 1) = z.imag();
    }
    x(i, 2 * k) = 0.0;
    x(i, 2 * k) = centsize(x.row(i))(0);
  }
  return x;
}

// Runs body once per iteration and reports the allocations per call.
template <typename Body>
void measure(benchmark::State& state, Body body) {
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = allocationCount.load();
    body();
    allocations += allocationCount.load() - before;
  }
  state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(allocations) /
                                                         static_cast<double>(state.iterations()));
}

}  // namespace morvane::bench

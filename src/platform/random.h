// SPDX-License-Identifier: GPL-3.0-or-later
// The random source of the program.
//
// Every bootstrap and simulation takes a Random& so that a seeded run repeats
// exactly. By default the source is seeded from the clock, as the window needs.
// The generators are written out here (not taken from the standard library's
// distributions), so a seed gives the same numbers on every build.
#pragma once

#include <cstdint>
#include <vector>

namespace morvane {

class Random {
 public:
  Random();                             // seeded from the clock
  explicit Random(std::uint64_t seed);  // reproducible

  void seed(std::uint64_t seed);

  // The source of one numbered stream of a run: the same run seed and number
  // always give the same draws, and different numbers give unrelated ones.
  // Bootstraps give each replicate its own stream, so a replicate's draws do
  // not depend on which replicates ran before it.
  static Random stream(std::uint64_t runSeed, std::uint64_t number);

  // 64 random bits (a run seed, for instance).
  std::uint64_t bits() { return next(); }

  // Uniform on the open interval (0, 1): never 0, never 1, so that
  // ceil(n * uniform()) is always a valid 1-based index 1..n.
  double uniform();

  // Standard normal.
  double normal();

  // A uniform index 0..n-1 (n >= 1).
  int index(int n);

  // A random permutation of 0..n-1 (the runtime's randperm, 0-based).
  std::vector<int> permutation(int n);

 private:
  std::uint64_t next();
  std::uint64_t state_[4];
  bool haveSpare_ = false;
  double spare_ = 0.0;
};

}  // namespace morvane

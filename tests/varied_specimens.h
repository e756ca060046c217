// SPDX-License-Identifier: GPL-3.0-or-later
// Made-up specimens for the tests of the analyses of many specimens: n
// specimens of k landmarks about a lobed curve, each varied by seeded noise of
// the given spread, then enlarged, turned and moved; the trailing number is
// the centroid size.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>

#include "geometry/configuration.h"
#include "platform/types.h"

namespace morvane::testing {

inline Matrix variedSpecimens(int n, int k, std::uint64_t seed, double spread = 0.05) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, spread);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Matrix x(n, 2 * k + 1);
  for (int i = 0; i < n; ++i) {
    const std::complex<double> a = std::polar(20.0 + 80.0 * unit(random), 6.0 * unit(random));
    const std::complex<double> b(100.0 * unit(random), -50.0 * unit(random));
    for (int j = 0; j < k; ++j) {
      const double t = 2.0 * std::numbers::pi * j / k;
      const std::complex<double> z((1.0 + 0.3 * std::cos(3 * t)) * std::cos(t) + noise(random),
                                   0.6 * std::sin(t) + noise(random));
      const std::complex<double> w = a * z + b;
      x(i, 2 * j) = w.real();
      x(i, 2 * j + 1) = w.imag();
    }
    x(i, 2 * k) = 0.0;
    x(i, 2 * k) = centsize(x.row(i))(0);
  }
  return x;
}

}  // namespace morvane::testing

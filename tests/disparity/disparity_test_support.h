// SPDX-License-Identifier: GPL-3.0-or-later
// Groups with known answers, for the disparity tests.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "platform/types.h"

namespace morvane::testing {

// Eight landmarks of an irregular outline (x1 y1 ... x8 y8), not centred and
// not of unit size, with no symmetry that would leave its turn undetermined.
inline RowVector baseShape() {
  RowVector b(16);
  b << 0.0, 0.0, 2.0, 0.3, 3.1, 1.2, 2.9, 2.8, 1.7, 3.4, 0.4, 3.0, -0.6, 1.9, -0.5, 0.8;
  return b;
}

// A group whose shapes lie exactly on a line in log size: specimen i is
// base + slope * log(size_i), with its size appended. sizes must differ.
inline Matrix allometricGroup(const RowVector& base, const RowVector& slope,
                              const std::vector<double>& sizes) {
  Matrix g(static_cast<Eigen::Index>(sizes.size()), base.size() + 1);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto r = static_cast<Eigen::Index>(i);
    g.row(r).head(base.size()) = base + slope * std::log(sizes[i]);
    g(r, base.size()) = sizes[i];
  }
  return g;
}

// A group of specimens around a shape: base plus a small, fixed, different
// disturbance per specimen, each with the given size.
inline Matrix scatteredGroup(const RowVector& base, const std::vector<double>& sizes, double spread,
                             int salt) {
  Matrix g(static_cast<Eigen::Index>(sizes.size()), base.size() + 1);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto r = static_cast<Eigen::Index>(i);
    for (Eigen::Index j = 0; j < base.size(); ++j) {
      g(r, j) = base(j) + spread * std::sin(1.7 * static_cast<double>(j + 1) +
                                            2.3 * static_cast<double>(i) + 0.9 * salt);
    }
    g(r, base.size()) = sizes[i];
  }
  return g;
}

// The Procrustes angle between two configurations (x1 y1 ... xk yk, any
// trailing number ignored): cos rho = |sum conj(z_j) w_j| / (|z| |w|) for the
// centred landmark lists z and w as complex numbers.
inline double procrustesAngle(const RowRef& a, const RowRef& b) {
  using C = std::complex<double>;
  const Eigen::Index k = a.size() / 2;
  std::vector<C> z(static_cast<std::size_t>(k)), w(z.size());
  C za = 0, wa = 0;
  for (Eigen::Index j = 0; j < k; ++j) {
    z[j] = C(a(2 * j), a(2 * j + 1));
    w[j] = C(b(2 * j), b(2 * j + 1));
    za += z[j];
    wa += w[j];
  }
  double zz = 0, ww = 0;
  C zw = 0;
  for (Eigen::Index j = 0; j < k; ++j) {
    const C zc = z[j] - za / double(k), wc = w[j] - wa / double(k);
    zz += std::norm(zc);
    ww += std::norm(wc);
    zw += std::conj(zc) * wc;
  }
  return std::acos(std::min(1.0, std::abs(zw) / std::sqrt(zz * ww)));
}

}  // namespace morvane::testing

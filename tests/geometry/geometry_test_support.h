// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "platform/types.h"
#include "test_support.h"

namespace morvane::testing {

using Complex = std::complex<double>;

inline RowVector rowOf(const std::vector<double>& values) {
  return Eigen::Map<const RowVector>(values.data(), static_cast<Eigen::Index>(values.size()));
}

// Landmarks z -> a z + b (a similarity: scale |a|, turn arg a, shift b); the
// trailing number is kept.
inline RowVector similar(const RowRef& row, Complex a, Complex b) {
  RowVector out = row;
  for (Eigen::Index j = 0; j + 1 < row.size(); j += 2) {
    const Complex z = a * Complex(row(j), row(j + 1)) + b;
    out(j) = z.real();
    out(j + 1) = z.imag();
  }
  return out;
}

inline void expectRowsNear(const RowRef& a, const RowRef& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (Eigen::Index j = 0; j < a.size(); ++j) EXPECT_NEAR(a(j), b(j), tol) << "column " << j;
}

}  // namespace morvane::testing

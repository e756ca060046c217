// SPDX-License-Identifier: GPL-3.0-or-later
// Row kernels of the geometry functions: each works on one contiguous row of
// k landmarks (x1 y1 ... xk yk; the trailing number is not touched) and
// allocates nothing. They are inline because the consensus iteration runs them
// for every specimen in every pass. Private to geometry/.
#pragma once

#include <cmath>
#include <limits>

#include "platform/types.h"

namespace morvane::detail {

// Centroid of the k landmarks at row[0 .. 2k-1]: x and y sums in landmark
// order, each divided by k. k = 0 gives NaN in both (the runtime's 0 / 0).
inline void centposRow(const double* row, Eigen::Index k, double& cx, double& cy) {
  if (k == 0) {
    cx = std::numeric_limits<double>::quiet_NaN();
    cy = cx;
    return;
  }
  double sx = 0.0;
  double sy = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    sx += row[2 * j];
    sy += row[2 * j + 1];
  }
  const double kd = static_cast<double>(k);
  cx = sx / kd;
  cy = sy / kd;
}

// The square root of the summed squared distances of the k landmarks from
// (cx, cy). Each landmark's squared distance is formed whole and then added,
// in landmark order; the order is part of the result's last bits.
inline double centsizeAbout(const double* row, Eigen::Index k, double cx, double cy) {
  double sum = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    const double dx = row[2 * j] - cx;
    const double dy = row[2 * j + 1] - cy;
    sum += dx * dx + dy * dy;
  }
  return std::sqrt(sum);  // the same correctly rounded value as sum^0.5
}

// Centroid size of the k landmarks at row[0 .. 2k-1], about centposRow's
// centroid.
inline double centsizeRow(const double* row, Eigen::Index k) {
  double cx = 0.0;
  double cy = 0.0;
  centposRow(row, k, cx, cy);
  return centsizeAbout(row, k, cx, cy);
}

// The landmark count k of specimens x that a fit, a consensus or a distance
// works on. what names the computation in the messages. Throws Error for no
// rows or an even width (no room for the trailing number).
Eigen::Index checkedLandmarks(const MatrixRef& x, const char* what);

// Throws Error when the reference holds fewer than 2k numbers.
void checkReference(const RowRef& xref, Eigen::Index k, const char* what);

// Step one of both fits: subtract the row's centroid from its landmarks, then
// divide them by the centroid size of the centred row (recomputed, so the
// tiny centroid left by rounding enters as it does everywhere else).
inline void centreAndScaleRow(double* row, Eigen::Index k) {
  double cx = 0.0;
  double cy = 0.0;
  centposRow(row, k, cx, cy);
  for (Eigen::Index j = 0; j < k; ++j) {
    row[2 * j] -= cx;
    row[2 * j + 1] -= cy;
  }
  const double size = centsizeRow(row, k);
  for (Eigen::Index j = 0; j < 2 * k; ++j) row[j] /= size;
}

// The full least-squares fit of a centred row onto ref (2k coordinates):
// b1 = xr.x + yr.y, b2 = x.yr - y.xr, temp = centsize(row)^2,
// x' = (x b1 - y b2) / temp, y' = (y b1 + x b2) / temp.
inline void fullFitRow(double* row, const double* ref, Eigen::Index k) {
  if (k == 0) return;
  // One pass over the landmarks gathers the centroid sums (for the row's
  // centroid size) and the four products of b1 and b2. Each sum still runs in
  // landmark order, so the values are those of the separate computations:
  // b1 and b2 are each formed from two landmark-order sums (the x part and
  // the y part), then combined.
  double sx = 0.0;
  double sy = 0.0;
  double xx = 0.0;  // xr . x
  double yy = 0.0;  // yr . y
  double yx = 0.0;  // y . xr
  double xy = 0.0;  // x . yr
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    const double xr = ref[2 * j];
    const double yr = ref[2 * j + 1];
    sx += x;
    sy += y;
    xx += xr * x;
    yy += yr * y;
    yx += y * xr;
    xy += x * yr;
  }
  const double b1 = xx + yy;
  const double b2 = -yx + xy;
  const double kd = static_cast<double>(k);
  const double size = centsizeAbout(row, k, sx / kd, sy / kd);
  const double temp = size * size;
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    row[2 * j] = (x * b1 - y * b2) / temp;
    row[2 * j + 1] = (y * b1 + x * b2) / temp;
  }
}

}  // namespace morvane::detail

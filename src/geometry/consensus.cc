// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/consensus.h"

#include <cmath>
#include <string>
#include <utility>

#include "geometry/configuration.h"
#include "geometry/superimposition.h"
#include "geometry/row_kernels.h"
#include "platform/error.h"

namespace morvane {

namespace {

// The iteration has no natural bound; a set that still moves after this many
// passes is not going to settle (in practice a handful of passes suffice), and
// an error is better than a hung window.
constexpr int kMaxPasses = 10000;

// The consensus marker in the trailing column.
constexpr double kConsensusMarker = 999.0;

// Turns the k landmarks of a row counter-clockwise by the angle whose cosine
// and sine are ct and st; both new values come from the old ones.
void turnRow(double* row, Eigen::Index k, double ct, double st) {
  for (Eigen::Index j = 0; j < k; ++j) {
    const double x = row[2 * j];
    const double y = row[2 * j + 1];
    row[2 * j] = x * ct - y * st;
    row[2 * j + 1] = x * st + y * ct;
  }
}

// Sums over landmarks of x x, y y and x y for a row of k landmarks.
struct Moments {
  double sxx = 0.0;
  double syy = 0.0;
  double sxy = 0.0;
};

Moments momentsOf(const double* row, Eigen::Index k) {
  Moments s;
  for (Eigen::Index j = 0; j < k; ++j) s.sxx += row[2 * j] * row[2 * j];
  for (Eigen::Index j = 0; j < k; ++j) s.syy += row[2 * j + 1] * row[2 * j + 1];
  for (Eigen::Index j = 0; j < k; ++j) s.sxy += row[2 * j] * row[2 * j + 1];
  return s;
}

}  // namespace

Consensus getconsensuspcafull(const MatrixRef& x) {
  Consensus result;
  RowVector previous;
  getconsensuspcafullInto(x, result, previous);
  return result;
}

void getconsensuspcafullInto(const MatrixRef& x, Consensus& out, RowVector& previous) {
  // One specimen has no consensus to iterate towards, and rows without a
  // trailing number (even width) would be read with the wrong landmark lists:
  // both are refused with a message instead of failing further in.
  if (x.rows() < 2) {
    throw Error("the consensus needs at least two specimens, got " + std::to_string(x.rows()));
  }
  const Eigen::Index k = detail::checkedLandmarks(x, "the consensus");
  const Eigen::Index n = x.rows();
  const Eigen::Index m = x.cols();

  // Everything the passes touch is sized here, once: the working copy of the
  // specimens and the two reference rows, swapped by pointer each pass.
  if (x.data() != out.xpt.data()) out.xpt = x;
  out.y.resize(m);
  previous.resize(m);
  double* xref = out.y.data();
  double* xrefold = previous.data();
  double* const rows = out.xpt.data();  // row-major and contiguous: row i at rows + i * m

  for (Eigen::Index i = 0; i < n; ++i) detail::centreAndScaleRow(rows + i * m, k);
  for (Eigen::Index j = 0; j < m; ++j) xref[j] = rows[j];

  // Stop when the mean moves by no more than k * 2^-26 (summed squared
  // change over the 2k coordinates). A NaN change compares false and ends the
  // loop, so non-finite data cannot hang it.
  const double threshold = 0x1p-26 * static_cast<double>(k);
  const double nd = static_cast<double>(n);
  double xd = 1.0;
  int passes = 0;
  while (xd > threshold) {
    if (passes == kMaxPasses) {
      throw Error("the consensus did not settle after " + std::to_string(kMaxPasses) +
                  " passes (the mean shape still moved by " + std::to_string(xd) + ")");
    }
    ++passes;
    for (Eigen::Index i = 0; i < n; ++i) detail::fullFitRow(rows + i * m, xref, k);
    std::swap(xref, xrefold);

    // Column means over all rows and all m columns (the trailing one too),
    // each column summed in row order.
    for (Eigen::Index j = 0; j < m; ++j) xref[j] = 0.0;
    for (Eigen::Index i = 0; i < n; ++i) {
      const double* row = rows + i * m;
      for (Eigen::Index j = 0; j < m; ++j) xref[j] += row[j];
    }
    for (Eigen::Index j = 0; j < m; ++j) xref[j] /= nd;

    // The whole mean, trailing element included, divided by the centroid
    // size of its landmarks.
    const double size = detail::centsizeRow(xref, k);
    for (Eigen::Index j = 0; j < m; ++j) xref[j] /= size;

    xd = 0.0;
    for (Eigen::Index j = 0; j < 2 * k; ++j) {
      const double d = xref[j] - xrefold[j];
      xd += d * d;
    }
  }
  // The specimens now sit on the last-but-one mean, which differs from the
  // final one by less than the threshold.

  // Principal-axis turn: theta = atan(-2 Sxy / (Sxx - Syy)) / 2, the smallest
  // turn (|theta| <= pi/4) that decorrelates x and y. With Sxx = Syy and
  // Sxy != 0 the quotient is infinite and theta = -+pi/4, as IEEE arithmetic
  // gives. An isotropic mean (Sxx = Syy and Sxy = 0) has no principal axes
  // and 0 / 0 would make every coordinate NaN; it is left unturned instead.
  const Moments s = momentsOf(xref, k);
  const double num = -2.0 * s.sxy;
  const double den = s.sxx - s.syy;
  const double theta = (num == 0.0 && den == 0.0) ? 0.0 : 0.5 * std::atan(num / den);
  const double st = std::sin(theta);
  const double ct = std::cos(theta);
  turnRow(xref, k, ct, st);
  for (Eigen::Index i = 0; i < n; ++i) turnRow(rows + i * m, k, ct, st);
  xref[m - 1] = kConsensusMarker;
  // After an odd number of passes the final mean sits in the scratch row.
  if (xref != out.y.data()) out.y.swap(previous);
}

RowVector pcaalign(const RowRef& reference) {
  const Eigen::Index m = reference.size();
  const Eigen::Map<const Matrix> asMatrix(reference.data(), 1, m);
  const Eigen::Index k =
      detail::checkedLandmarks(asMatrix, "turning a shape to its principal axes");

  Matrix r = centerref(asMatrix);
  // Divided again by its centroid size (1 up to rounding), the trailing
  // number included.
  const double size = detail::centsizeRow(r.data(), k);
  r /= size;

  // Here a zero Sxx - Syy always means no turn (theta = 0).
  const Moments s = momentsOf(r.data(), k);
  const double den = s.sxx - s.syy;
  const double theta = den != 0.0 ? 0.5 * std::atan((-2.0 * s.sxy) / den) : 0.0;
  RowVector out = r.row(0);
  turnRow(out.data(), k, std::cos(theta), std::sin(theta));
  return out;
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "traditional/length_protocol.h"

#include <cmath>

#include "geometry/configuration.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The landmark number v as a 0-based landmark index, or -1 when v names none
// of the k landmarks.
Eigen::Index landmarkIndex(double v, Eigen::Index k) {
  // The negated comparison also rejects NaN, which fails every comparison. With k = 8: 3 gives
  // index 2, while 0, 2.5 and 9 give -1.
  if (!(v >= 1) || v > static_cast<double>(k) || v != std::floor(v)) return -1;
  return static_cast<Eigen::Index>(v) - 1;
}

}  // namespace

Matrix formtrad2(const MatrixRef& x, const MatrixRef& trad) {
  const Eigen::Index m = x.rows();
  const Eigen::Index n = x.cols();
  const Eigen::Index mm = trad.rows();
  if (n == 0) throw Error("formtrad2 needs specimens with a size column");
  // A protocol with no rows needs no columns and yields only the size column.
  if (mm > 0 && trad.cols() < 2) throw Error("formtrad2 needs two landmark numbers per length");
  // k counts whole landmarks. n = 17 gives 8 (16 coordinates plus the size), and n = 1 gives 0, so
  // every landmark number is refused.
  const Eigen::Index k = (n - 1) / 2;
  std::vector<Eigen::Index> from(static_cast<std::size_t>(mm)), to(from.size());
  // Every number is checked before any arithmetic, so a bad protocol throws before any output is
  // formed. The message numbers lengths from 1.
  for (Eigen::Index i = 0; i < mm; ++i) {
    from[i] = landmarkIndex(trad(i, 0), k);
    to[i] = landmarkIndex(trad(i, 1), k);
    if (from[i] < 0 || to[i] < 0) {
      throw Error(sprintf("Length %i joins landmarks %g and %g, but the data have landmarks 1 to "
                          "%i only",
                          {i + 1, trad(i, 0), trad(i, 1), k}));
    }
  }
  // Every specimen rescaled to its stored size: multiply first, then divide.
  Matrix xs = x;
  const ColVector scale = centsize(x);
  for (Eigen::Index i = 0; i < m; ++i) {
    // j + 1 < n leaves the size column itself unscaled.
    for (Eigen::Index j = 0; j + 1 < n; ++j) xs(i, j) = xs(i, j) * x(i, n - 1) / scale(i);
  }
  Matrix y = Matrix::Zero(m, mm + 1);
  for (Eigen::Index i = 0; i < mm; ++i) {
    // Landmark index t occupies columns 2t and 2t + 1, so landmark number 3 (index 2) reads
    // columns 4 and 5.
    const Eigen::Index x1 = 2 * from[i], y1 = x1 + 1, x2 = 2 * to[i], y2 = x2 + 1;
    for (Eigen::Index j = 0; j < m; ++j) {
      const double dx = xs(j, x1) - xs(j, x2);
      const double dy = xs(j, y1) - xs(j, y2);
      y(j, i) = std::pow(dx * dx + dy * dy, 0.5);
    }
  }
  // The stored size is taken from x, not from the rescaled copy.
  y.col(mm) = x.col(n - 1);
  return y;
}

std::optional<std::string> protocolProblem(const MatrixRef& protocol, Eigen::Index n) {
  // k is derived as in formtrad2, so this check accepts exactly the numbers that formtrad2
  // accepts.
  const Eigen::Index k = (n - 1) / 2;
  if (protocol.rows() == 0) return "The protocol file holds no lengths";
  if (protocol.cols() < 3) {
    return sprintf("The protocol file has %i numbers a line; each length needs three (a free "
                   "number, then the two landmarks)",
                   {protocol.cols()});
  }
  // Columns 1 and 2 hold the landmark numbers, and column 0 is never read. Only the first bad line
  // is reported.
  for (Eigen::Index i = 0; i < protocol.rows(); ++i) {
    if (landmarkIndex(protocol(i, 1), k) < 0 || landmarkIndex(protocol(i, 2), k) < 0) {
      return sprintf("Line %i of the protocol joins landmarks %g and %g, but the data have "
                     "landmarks 1 to %i only",
                     {i + 1, protocol(i, 1), protocol(i, 2), k});
    }
  }
  return std::nullopt;
}

std::optional<std::vector<double>> targetsFromTable(const MatrixRef& table, int count) {
  // Exactly count rows are required. Any columns after the first are ignored.
  if (table.rows() != count || table.cols() == 0) return std::nullopt;
  std::vector<double> targets(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) targets[static_cast<std::size_t>(i)] = table(i, 0);
  return targets;
}

}  // namespace morvane

#include "geometry/size_standardisation.h"

#include <cmath>
#include <string>

#include "platform/error.h"
#include "platform/numeric.h"

namespace morvane {

namespace {

// Both variants: every variable regressed on t - tfixed, every specimen moved
// along the line by slope * (t_i - tfixed). Only the size column differs,
// which the callers fill in.
SizeStandardised standardise(const MatrixRef& data, const ColRef& t, double tfixed) {
  const Eigen::Index m = data.rows();
  const Eigen::Index n = data.cols();
  if (n == 0) {
    throw Error("size standardisation needs a size column, got data with no columns");
  }
  if (t.size() != m) {
    throw Error("size standardisation needs one log size per specimen: got " +
                std::to_string(t.size()) + " log sizes for " + std::to_string(m) +
                " specimens");
  }
  const ColVector x = t.array() - tfixed;
  SizeStandardised r;
  r.tvect.resize(n - 1, 2);
  for (Eigen::Index j = 0; j < n - 1; ++j) {
    const ColVector column = data.col(j);
    const Line line = polyfit1(x, column);
    r.tvect(j, 0) = line.slope;
    r.tvect(j, 1) = line.intercept;
  }
  r.y.resize(m, n);
  for (Eigen::Index i = 0; i < m; ++i) {
    for (Eigen::Index j = 0; j < n - 1; ++j) r.y(i, j) = data(i, j) - r.tvect(j, 0) * x(i);
  }
  return r;
}

}  // namespace

SizeStandardised standardsize(const MatrixRef& data, const ColRef& t, double tfixed) {
  SizeStandardised r = standardise(data, t, tfixed);
  r.y.col(data.cols() - 1) = data.col(data.cols() - 1);
  return r;
}

SizeStandardised standardsize2(const MatrixRef& data, const ColRef& t, double tfixed) {
  SizeStandardised r = standardise(data, t, tfixed);
  r.y.col(data.cols() - 1).setConstant(std::exp(tfixed));
  return r;
}

}  // namespace morvane

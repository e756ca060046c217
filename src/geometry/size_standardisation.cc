#include "geometry/size_standardisation.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/numeric.h"

namespace morvane {

// Every variable regressed on t - tfixed, every specimen moved along the line
// by slope * (t_i - tfixed).
void standardiseInto(const MatrixRef& data, const ColRef& t, double tfixed, SizeColumn size,
                     Matrix& y, StandardiseBuffers& work) {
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
  work.shifted = t.array() - tfixed;
  const ColVector& x = work.shifted;
  work.tvect.resize(n - 1, 2);
  for (Eigen::Index j = 0; j < n - 1; ++j) {
    work.column = data.col(j);
    const Line line = polyfit1(x, work.column);
    work.tvect(j, 0) = line.slope;
    work.tvect(j, 1) = line.intercept;
  }
  y.resize(m, n);
  for (Eigen::Index i = 0; i < m; ++i) {
    for (Eigen::Index j = 0; j < n - 1; ++j) y(i, j) = data(i, j) - work.tvect(j, 0) * x(i);
  }
  if (size == SizeColumn::Own) {
    y.col(n - 1) = data.col(n - 1);
  } else {
    y.col(n - 1).setConstant(std::exp(tfixed));
  }
}

SizeStandardised standardsize(const MatrixRef& data, const ColRef& t, double tfixed) {
  SizeStandardised r;
  StandardiseBuffers work;
  standardiseInto(data, t, tfixed, SizeColumn::Own, r.y, work);
  r.tvect = std::move(work.tvect);
  return r;
}

SizeStandardised standardsize2(const MatrixRef& data, const ColRef& t, double tfixed) {
  SizeStandardised r;
  StandardiseBuffers work;
  standardiseInto(data, t, tfixed, SizeColumn::Target, r.y, work);
  r.tvect = std::move(work.tvect);
  return r;
}

}  // namespace morvane

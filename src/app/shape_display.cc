#include "app/shape_display.h"

#include <vector>

namespace morvane {

double showshape(PlotAxes& axes, const MatrixRef& x, const std::string& style, std::string label,
                 SeriesRole role) {
  PlotStyle::parse(style);  // an unreadable style is an error even with nothing to draw
  const Eigen::Index k = x.cols() > 0 ? (x.cols() - 1) / 2 : 0;
  axes.hold(true);
  // One series per call: every landmark of every row is one marker.
  std::vector<double> px, py;
  px.reserve(static_cast<std::size_t>(x.rows() * k));
  py.reserve(px.capacity());
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    for (Eigen::Index j = 0; j < k; ++j) {
      px.push_back(x(i, 2 * j));
      py.push_back(x(i, 2 * j + 1));
    }
  }
  if (!px.empty()) {
    Series& drawn = axes.plot(std::move(px), std::move(py), style, 3.0);
    drawn.label = std::move(label);
    drawn.role = role;
  }
  axes.axisAuto();
  axes.axisEqual();
  return 1.0;
}

}  // namespace morvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shape_display.h"

#include <algorithm>
#include <vector>

namespace morvane {

double showshape(PlotAxes& axes, const MatrixRef& x, const std::string& style, std::string label,
                 SeriesRole role) {
  // The style is parsed before hold is set, so a bad style throws before the axes change.
  PlotStyle::parse(style);  // an unreadable style is an error even with nothing to draw
  // Seven columns give k = 3, so columns 0 to 5 are drawn and column 6 is skipped; one column or
  // none gives 0.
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
  // With no landmarks no series is added, yet the axes are still rescaled and 1 is returned.
  if (!px.empty()) {
    Series& drawn = axes.plot(std::move(px), std::move(py), style, 3.0);
    drawn.label = std::move(label);
    drawn.role = role;
  }
  axes.axisAuto();
  axes.axisEqual();
  return 1.0;
}

double showshapeMarkingEstimates(PlotAxes& axes, const MatrixRef& x,
                                 const std::vector<std::vector<int>>& estimated,
                                 const std::string& style, std::string label, SeriesRole role) {
  const bool any = std::any_of(estimated.begin(), estimated.end(),
                               [](const std::vector<int>& e) { return !e.empty(); });
  // When every list is empty this is exactly showshape.
  if (!any) return showshape(axes, x, style, std::move(label), role);
  const PlotStyle look = PlotStyle::parse(style);
  const Eigen::Index k = x.cols() > 0 ? (x.cols() - 1) / 2 : 0;
  axes.hold(true);
  std::vector<double> px, py, ex, ey;
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const auto row = static_cast<std::size_t>(i);
    const std::vector<int> none;
    // Rows beyond the list use an empty list, so all their landmarks count as measured.
    const std::vector<int>& gone = row < estimated.size() ? estimated[row] : none;
    for (Eigen::Index j = 0; j < k; ++j) {
      // The lists are 1-based, hence j + 1.
      const bool made = std::find(gone.begin(), gone.end(), static_cast<int>(j + 1)) != gone.end();
      (made ? ex : px).push_back(x(i, 2 * j));
      (made ? ey : py).push_back(x(i, 2 * j + 1));
    }
  }
  if (!px.empty()) {
    Series& measured = axes.plot(std::move(px), std::move(py), style, 3.0);
    // The label is copied here because the estimated series may still need it.
    measured.label = label;
    measured.role = role;
  }
  if (!ex.empty()) {
    // Estimated landmarks are drawn as "o" markers at size 6, coloured from the parsed style and
    // left hollow.
    Series& made = axes.plot(std::move(ex), std::move(ey), "o", 6.0);
    made.color = look.color;
    made.markerFilled = false;
    made.label = std::move(label);
    made.role = role;
  }
  axes.axisAuto();
  axes.axisEqual();
  return 1.0;
}

}  // namespace morvane
